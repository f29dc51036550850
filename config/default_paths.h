// Where INI files are, unless the user says otherwise.
#pragma once

#include <string>

namespace kd {

// "Keldar" in the Windows directory.
std::string ConfigFolder();
std::string DefaultIniFile();

}  // namespace kd
