// Files the dialog is given on its command line or in a script: only a
// regular file is read, and opening one never waits (a FIFO would block).
#pragma once

#include <string>

namespace printdialog {

// True when `path` names a regular file that can be opened for reading;
// otherwise `why` says what is wrong. With `contents`, the file is read too.
bool ReadRegularFile(const std::string& path, std::string* contents, std::string& why);

// True when nothing is at `path` or a regular file is (which may be
// replaced); otherwise `why` says what is there.
bool ReplaceableFile(const std::string& path, std::string& why);

}  // namespace printdialog
