#pragma once

#include <optional>
#include <string>
#include <string_view>

// Whether a controller file's text names a controller: a section [Controller] or
// [Controller.NAME] that is not commented out. The sample a package installs has every line
// commented, names none, and counts as no controller file at all: the window offers no
// controller and a watch refuses to start, saying which file to edit.
bool Names_A_Controller(std::string_view Ini_Text);

// The same of the file at Path (UTF-8); nothing where it is no plain file that can be read.
// Reads at most the first megabyte: a controller file is a few kilobytes.
std::optional<bool> File_Names_A_Controller(const std::string& Path);
