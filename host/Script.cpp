/*
 * Turns script text into Step records, refusing the whole text at the first line that does not
 * fit. Each line is cut into words that still carry their quotes, the first word is looked up in a
 * table that fixes the step kind and the allowed word count, and the rest are converted into the
 * fields that kind uses. The helpers describe a problem without its place; ParseScript adds the
 * source name and line number. Steps are appended to the caller's vector, so those read before a
 * bad line are still in it on failure.
 */
#include "Script.h"

#include "InputFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace printdialog {

namespace {

// Words of a line: blanks separate them; "..." and '...' keep blanks inside
// (a quote ends the word at the next quote of the same kind).
bool SplitWords(const std::string& line, std::vector<std::string>& words, std::string& error) {
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    // A '#' counts as a comment only where a word would begin: in `pane a#b` it is part of the
    // name, and inside quotes it is plain text.
    if (line[i] == '#') break;
    std::string word;
    // Quotes group only at the start of a word, so `ab"c d"` splits into `ab"c` and `d"`.
    if (line[i] == '"' || line[i] == '\'') {
      char quote = line[i++];
      size_t end = line.find(quote, i);
      if (end == std::string::npos) {
        error = std::string("unclosed ") + quote;
        return false;
      }
      // The quotes stay on the word, so "" still counts as a word. It also means a quoted verb or
      // number does not match later, as only Unquoted takes them off.
      word.assign(1, quote);
      word.append(line, i, end - i);
      word += quote;
      // Reading goes on right behind the closing quote, so `'a'b` gives two words even without a
      // blank.
      i = end + 1;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') word += line[i++];
    }
    words.push_back(word);
  }
  return true;
}

std::string Unquoted(const std::string& word) {
  // The length test keeps a lone quote character from serving as both ends of a pair.
  if (word.size() >= 2 && (word.front() == '"' || word.front() == '\'') && word.back() == word.front())
    return word.substr(1, word.size() - 2);
  return word;
}

bool ParseNumber(const std::string& word, long minimum, long maximum, long& value) {
  // Without this test an empty word would pass as 0, since strtol stops at once on the terminating
  // zero.
  if (word.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long n = std::strtol(word.c_str(), &end, 10);
  // errno catches values too large for a long, and the end test refuses trailing text such as
  // `12x`. The caller's value is written only on success.
  if (errno != 0 || *end != '\0' || n < minimum || n > maximum) return false;
  value = n;
  return true;
}

bool ParseSeconds(const std::string& word, double& seconds) {
  errno = 0;
  char* end = nullptr;
  double s = std::strtod(word.c_str(), &end);
  // Written as !(s > 0) so that NaN, which fails every ordering comparison, is refused too;
  // infinity falls to the upper limit. Fractions such as 0.5 pass.
  if (errno != 0 || word.empty() || *end != '\0' || !(s > 0) || s > 3600) return false;
  seconds = s;
  return true;
}

// WINDOW SIGNATURE ID, from words[1].
bool ParseControl(const std::vector<std::string>& words, Step& step, std::string& error) {
  // Reads words[1] to words[3] unchecked: the caller must have tested the word count first, as
  // ParseLine does through the table.
  step.window = Unquoted(words[1]);
  if (!ParseCode(words[2], step.signature)) {
    error = "the control signature '" + Unquoted(words[2]) + "' is not four characters";
    return false;
  }
  long id = 0;
  if (!ParseNumber(words[3], INT32_MIN, INT32_MAX, id)) {
    error = "the control number '" + words[3] + "' is not a number";
    return false;
  }
  // The range given to ParseNumber keeps this cast exact where long is wider than 32 bits.
  step.id = SInt32(id);
  return true;
}

struct Form {
  const char* verb;
  StepKind kind;
  size_t minWords, maxWords;  // counting the verb
  const char* usage;
};

// The minimum counts guard the words[n] reads in ParseLine, so they must cover every word its case
// reads without a test of its own. A new verb needs a row here and a case there.
const Form kForms[] = {
    {"pane", StepKind::Pane, 2, 2, "pane NAME|none"},
    {"click", StepKind::Click, 4, 4, "click WINDOW SIGNATURE ID"},
    {"pick", StepKind::Pick, 5, 5, "pick WINDOW SIGNATURE ID ITEM"},
    {"type", StepKind::Type, 5, 5, "type WINDOW SIGNATURE ID TEXT"},
    {"press", StepKind::Press, 3, 3, "press WINDOW ok|cancel|COMMAND"},
    {"wait", StepKind::Wait, 2, 3, "wait COMMAND [SECONDS]"},
    {"snapshot", StepKind::Snapshot, 2, 2, "snapshot NAME"},
    {"reinit", StepKind::Reinit, 1, 3, "reinit [PRINTER PPD]"},
    {"reopen", StepKind::Reopen, 1, 3, "reopen [PRINTER PPD]"},
};

bool SafeFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  // With no slash or blank allowed, a name cannot lead into another folder. The cast matters
  // because isalnum is undefined for negative char values, which UTF-8 bytes can be.
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.')) return false;
  return true;
}

// Needs at least one word. On failure the step may be partly filled, which does no harm because
// ParseScript drops it.
bool ParseLine(const std::vector<std::string>& words, Step& step, std::string& error) {
  const Form* form = nullptr;
  for (const Form& f : kForms)
    if (words[0] == f.verb) form = &f;
  if (!form) {
    error = "unknown step '" + words[0] + "'";
    return false;
  }
  if (words.size() < form->minWords || words.size() > form->maxWords) {
    error = std::string("expected: ") + form->usage;
    return false;
  }
  step.kind = form->kind;
  switch (step.kind) {
    case StepKind::Pane:
      step.name = Unquoted(words[1]);
      return true;
    case StepKind::Click:
      return ParseControl(words, step, error);
    case StepKind::Pick: {
      if (!ParseControl(words, step, error)) return false;
      long item = 0;
      // The upper limit makes the cast to UInt16 below exact, and 0 is refused because items count
      // from 1.
      if (!ParseNumber(words[4], 1, 32767, item)) {
        error = "the item '" + words[4] + "' is not a number from 1";
        return false;
      }
      step.item = UInt16(item);
      return true;
    }
    case StepKind::Type:
      if (!ParseControl(words, step, error)) return false;
      step.name = Unquoted(words[4]);
      return true;
    case StepKind::Press:
      step.window = Unquoted(words[1]);
      if (!ParseCode(words[2], step.command)) {
        error = "the command '" + Unquoted(words[2]) + "' is not ok, cancel or four characters";
        return false;
      }
      return true;
    case StepKind::Wait:
      if (!ParseCode(words[1], step.command)) {
        error = "the command '" + Unquoted(words[1]) + "' is not four characters";
        return false;
      }
      // The default goes in first; ParseSeconds overwrites it only when a third word is present
      // and valid.
      step.seconds = 30;
      if (words.size() == 3 && !ParseSeconds(words[2], step.seconds)) {
        error = "the time '" + words[2] + "' is not a number of seconds (at most 3600)";
        return false;
      }
      return true;
    case StepKind::Snapshot:
      step.name = Unquoted(words[1]);
      if (!SafeFileName(step.name)) {
        error = "a snapshot name is letters, digits, '-', '_' and '.'";
        return false;
      }
      return true;
    case StepKind::Reinit:
    case StepKind::Reopen:
      // The table can only give a range of 1 to 3 words, so a printer without its PPD has to be
      // refused here. The bare verb leaves name and file empty.
      if (words.size() == 2) {
        error = std::string("expected: ") + form->usage;
        return false;
      }
      if (words.size() == 3) {
        step.name = Unquoted(words[1]);
        step.file = Unquoted(words[2]);
      }
      return true;
  }
  return false;
}

}  // namespace

bool ParseCode(const std::string& word, OSType& code) {
  std::string text = Unquoted(word);
  // The words are compared after unquoting, so 'ok' in quotes works as well. Both become
  // four-character Carbon command codes, the first padded with two blanks.
  if (text == "ok") text = "ok  ";
  if (text == "cancel") text = "not!";
  if (text.size() != 4) return false;
  code = 0;
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
    // The first character ends in the highest byte, whatever the machine's byte order: 'QDX '
    // becomes 0x51445820. A refused character leaves code partly built, so it is usable only after
    // true.
    code = (code << 8) | static_cast<unsigned char>(c);
  }
  return true;
}

// Reverses ParseCode from the high byte down, giving 0x51445820 back as "QDX ". The result has
// four characters even when some bytes are zero or unprintable.
std::string CodeText(OSType code) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) text += char((code >> shift) & 0xFF);
  return text;
}

bool ParseScript(const std::string& text, const std::string& source, std::vector<Step>& steps, std::string& error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Counted before blank and comment lines are skipped, so messages match the line numbers an
    // editor shows.
    ++number;
    // Must come before the control character test, which would otherwise refuse each line of a
    // file with CRLF endings.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> words;
    std::string problem;
    // A control character (a zero byte above all) would cut a word short
    // where the line is read as C text, so the step would mean something else.
    if (std::any_of(line.begin(), line.end(), [](char c) { return (unsigned char)c < 0x20 && c != '\t'; }))
      problem = "the line holds a control character";
    else if (SplitWords(line, words, problem) && words.empty())
      continue;
    Step step;
    step.line = number;
    step.text = line;
    // Skipped when a problem is already known, since words may then be empty and ParseLine reads
    // words[0]. The outcome is judged by the problem text, not the return value, so a refusal in
    // ParseLine has to set its message.
    if (problem.empty()) ParseLine(words, step, problem);
    if (!problem.empty()) {
      error = source + ":" + std::to_string(number) + ": " + problem;
      return false;
    }
    steps.push_back(step);
  }
  return true;
}

bool ReadScript(const std::string& path, std::vector<Step>& steps, std::string& error) {
  std::string text, why;
  if (!ReadRegularFile(path, &text, why)) {
    error = path + ": cannot read the script: " + why;
    return false;
  }
  return ParseScript(text, path, steps, error);
}

const char* ScriptHelp() {
  // A raw string, so quotes and line breaks print as typed. Nothing ties it to kForms: a changed
  // verb or word count must be changed here as well.
  return R"(Script: one step a line; '#' starts a comment; words are separated by blanks,
and "..." or '...' keep blanks inside a word. Steps run in order, also inside
sheets and modal dialogs that a step opens; the first line that cannot be read,
or a step that finds no control, stops the run with its line number. As in
the Print dialog, nothing reaches a window behind a sheet or a modal dialog:
pane, reinit and reopen are refused while a sheet is open on the dialog or a
modal dialog is up, and so is Print (--commit) when the script leaves a sheet
open.
  pane NAME|none                 show a plug-in's pane (NAME: its bundle name or
                                 pane title); none hides every pane
  click WINDOW SIG ID            click the control with that ControlID
  pick WINDOW SIG ID ITEM        choose item ITEM (from 1) of a popup button
  type WINDOW SIG ID TEXT        replace a text field's text (UTF-8; in quotes
                                 when it holds blanks)
  press WINDOW ok|cancel|CMD     press the push button with that command, as the
                                 Return or Escape key does (a sheet's OK, Cancel)
  wait CMD [SECONDS]             pump until a plug-in's window has handled the
                                 command CMD since the last wait for it (QDFe:
                                 the colour plug-in's fetch or the status
                                 plug-in's query is finished); 30 seconds by
                                 default
  snapshot NAME                  write the front window to NAME.png (--snapshot)
  reinit [PRINTER PPD]           Sync every plug-in with the reinitialize flag, as
                                 when the user chooses another printer (or the
                                 same one again)
  reopen [PRINTER PPD]           dismiss the dialog as Print does (Close, Sync,
                                 Terminate) and open it again over the same print
                                 session, for the same or another printer
WINDOW is dialog (the Print dialog), front (the front window: a sheet or dialog
when one is up) or a window's NIB name or title. SIG and CMD are four characters
('QDX ' in quotes when they hold blanks).
)";
}

}  // namespace printdialog
