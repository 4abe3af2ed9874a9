// print-dialog: the stand-in Print dialog. See --help.
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "PrintDialog.h"
#include "Script.h"

#ifndef QDX_DEFAULT_PLUGINS_DIR
// Used only when the build sets no folder of its own. It must be a string literal, because Usage
// joins it to the literals around it.
#define QDX_DEFAULT_PLUGINS_DIR "build/bundles"
#endif

namespace {

void Usage(std::ostream& out) {
  out << "Usage: print-dialog --printer NAME --ppd FILE [--plugins DIR] [--script FILE]\n"
         "                    [--snapshot DIR] [--commit] [--help]\n"
         "\n"
         "Stands in for the Print dialog: makes a print session for the printer NAME\n"
         "whose PPD is FILE, loads every printing-dialog extension bundle (*.plugin)\n"
         "of DIR (default " QDX_DEFAULT_PLUGINS_DIR "), gives each a pane in the dialog\n"
         "window and drives it as the Print dialog does: Prologue, Initialize, Open and\n"
         "Close as its pane is chosen (the first pane is shown at the start), and at the\n"
         "end Sync, GetSummaryText and Terminate. A plug-in that fails to load or\n"
         "declines the printer is reported and the dialog goes on without it.\n"
         "\n"
         "  --printer NAME   the printer's name (the print-server address list is looked\n"
         "                   up by it)\n"
         "  --ppd FILE       the printer's PPD file\n"
         "  --plugins DIR    the folder of plug-in bundles\n"
         "  --script FILE    user input to run (format below)\n"
         "  --snapshot DIR   write a PNG of each pane (pane-NAME.png), of each sheet or\n"
         "                   dialog that opens (sheet-N-NAME.png) and of snapshot steps\n"
         "  --commit         dismiss with Print: Sync, then print the summary, every\n"
         "                   print-settings ticket item and each injection file's path\n"
         "                   and contents; without it the dialog is cancelled\n"
         "  --help           this text\n"
         "\n"
      << printdialog::ScriptHelp()
      << "\nExit status: 0 done; 1 the dialog could not be made; 2 bad arguments, PPD\n"
         "file, plug-ins folder or script, or a picture that could not be written;\n"
         "3 a script step failed (or the script left a sheet open at Print).\n";
}

bool Value(int& i, int argc, char** argv, std::string& out) {
  // An empty value is refused like a missing one, which lets main take an empty option string to
  // mean that the option was not given.
  if (i + 1 >= argc || argv[i + 1][0] == '\0') {
    std::cerr << "print-dialog: " << argv[i] << " needs a value\n";
    return false;
  }
  // Moves the caller's index onto the value, so the loop in main does not read it as an option. A
  // value is not checked for leading dashes: `--printer --ppd` names the printer "--ppd".
  out = argv[++i];
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  printdialog::Options options;
  // Set before the arguments are read so that --plugins replaces it. When an option is repeated,
  // the last value wins.
  options.plugins = QDX_DEFAULT_PLUGINS_DIR;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool ok = true;
    // Ends at once, so later arguments are not looked at; a bad argument before it has already
    // ended the run with status 2.
    if (arg == "--help" || arg == "-h") {
      Usage(std::cout);
      return 0;
    } else if (arg == "--printer") {
      ok = Value(i, argc, argv, options.printer);
    } else if (arg == "--ppd") {
      ok = Value(i, argc, argv, options.ppd);
    } else if (arg == "--plugins") {
      ok = Value(i, argc, argv, options.plugins);
    } else if (arg == "--script") {
      ok = Value(i, argc, argv, options.script);
    } else if (arg == "--snapshot") {
      ok = Value(i, argc, argv, options.snapshots);
    } else if (arg == "--commit") {
      options.commit = true;
    } else {
      std::cerr << "print-dialog: unknown option " << arg << " (see --help)\n";
      return 2;
    }
    if (!ok) return 2;
  }
  if (options.printer.empty() || options.ppd.empty()) {
    std::cerr << "print-dialog: --printer and --ppd are required (see --help)\n";
    return 2;
  }
  // Declared outside the dialog's block so that the steps outlive the dialog, which has a pointer
  // member for them.
  std::vector<printdialog::Step> steps;
  if (!options.script.empty()) {
    std::string error;
    // The whole script is read before a dialog exists, so a mistake in its last line stops the run
    // before any step has taken effect.
    if (!printdialog::ReadScript(options.script, steps, error)) {
      std::cerr << "print-dialog: " << error << "\n";
      return 2;
    }
    for (const printdialog::Step& step : steps)
      if (step.kind == printdialog::StepKind::Snapshot && options.snapshots.empty()) {
        // The parser does not know the options, so this is checked here. It applies to snapshot
        // steps alone; a script without them runs with no picture folder.
        std::cerr << "print-dialog: " << options.script << ":" << step.line << ": a snapshot step needs --snapshot\n";
        return 2;
      }
  }
  // The inner block destroys the dialog before the flush below, so whatever its teardown writes to
  // std::cout is flushed too and the status is already settled.
  int status;
  {
    printdialog::PrintDialog dialog(options, std::cout, std::cerr);
    status = dialog.Run(steps);
  }
  std::cout.flush();
  return status;
}
