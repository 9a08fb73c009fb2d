#!/usr/bin/python3
"""Enciphers a UTF-8 text file for the setup programs, at build time on the build host.

   setup_cipher.py PASSWORD INPUT OUTPUT

The text is turned into code page 936 and run through RC4 keyed as the Windows base cryptographic
provider keys it from an MD5 hash of the password (CryptDeriveKey with CALG_RC4 and no flags): a
40-bit key, the first 5 bytes of the hash, followed by 11 zero salt bytes. The output is what the
programs' EncryptText gives for the same text and password, so they decipher it with DecryptToText.
"""
import hashlib
import sys


def rc4(key, data):
    state = list(range(256))
    j = 0
    for i in range(256):
        j = (j + state[i] + key[i % len(key)]) % 256
        state[i], state[j] = state[j], state[i]
    out = bytearray()
    i = j = 0
    for byte in data:
        i = (i + 1) % 256
        j = (j + state[i]) % 256
        state[i], state[j] = state[j], state[i]
        out.append(byte ^ state[(state[i] + state[j]) % 256])
    return bytes(out)


def encipher(text, password):
    if not text:
        return b""
    key = hashlib.md5(password.encode("ascii")).digest()[:5] + bytes(11)
    return rc4(key, text)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    password, source, target = sys.argv[1:]
    with open(source, encoding="utf-8", newline="") as f:
        text = f.read().encode("cp936")
    with open(target, "wb") as f:
        f.write(encipher(text, password))


if __name__ == "__main__":
    main()
