/*
 * Joins a folder and a name with exactly one backslash between them.
 */
#include "setup/install_choices.h"

#include "foundation/text.h"

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty() || EndsWithBackslash(folder)) return folder + name;
  return folder + "\\" + name;
}
