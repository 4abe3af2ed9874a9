// The stand-in Print dialog's script: plain text, one step a line, `#` starts
// a comment. Reading checks every line before anything runs.
#pragma once

#include <string>
#include <vector>

#include "MacTypes.h"

namespace printdialog {

enum class StepKind { Pane, Click, Pick, Type, Press, Wait, Snapshot, Reinit, Reopen };

struct Step {
  StepKind kind = StepKind::Click;
  int line = 0;
  std::string text;    // the line as written, for messages
  std::string window;  // "dialog", "front" or a window's NIB name or title
  OSType signature = 0;
  SInt32 id = 0;
  UInt16 item = 0;     // pick: the item, from 1
  UInt32 command = 0;  // press, wait
  double seconds = 0;  // wait
  std::string name;    // pane, snapshot, type (the text), reopen (printer)
  std::string file;    // reopen: the printer's PPD
};

// Reads the script; false with a message naming the line when one cannot be read.
bool ReadScript(const std::string& path, std::vector<Step>& steps, std::string& error);
bool ParseScript(const std::string& text, const std::string& source, std::vector<Step>& steps, std::string& error);

// The format, for --help.
const char* ScriptHelp();

// A four-character code from "abcd", 'ab c' or the words ok and cancel.
bool ParseCode(const std::string& word, OSType& code);
std::string CodeText(OSType code);

}  // namespace printdialog
