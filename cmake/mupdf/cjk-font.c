/* The CJK font, linked in under the name the renderer's font table looks for (that of the Droid
   Sans Fallback font it was made for). The assembler includes the file as it is, so no large C
   array has to be compiled. */
#define QH_STR2(x) #x
#define QH_STR(x) QH_STR2(x)
#define QH_SYMBOL(name) QH_STR(__USER_LABEL_PREFIX__) #name

__asm__(
  ".section .rdata,\"dr\"\n"
  ".globl " QH_SYMBOL(_binary_DroidSansFallback_ttf) "\n"
  ".balign 16\n"
  QH_SYMBOL(_binary_DroidSansFallback_ttf) ":\n"
  ".incbin \"" QH_FONT_FILE "\"\n"
  ".byte 0\n"
  ".text\n");

const unsigned int _binary_DroidSansFallback_ttf_size = QH_FONT_SIZE;
