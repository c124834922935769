#pragma once
// Sibling applications: finding the other programs of the pipeline (in the
// base directory's bin/, beside the running executable, then on PATH),
// starting one in the background, and running a command in a terminal window
// that stays open until the user presses return.
// Programs are started directly with an argument vector (fork/exec), never
// through a shell built from names; started programs are detached and not waited for.

#include "base/KtArray.h"
#include "base/KtStr.h"

// The directory that holds `name`, as it was tried: KtBinDir(), the running
// executable's directory, then each non-empty PATH entry. When none holds it,
// "Couldn't find application <name>" and one "  looked in <dir>" line per
// directory tried go to standard error and the result is null. An unset PATH
// ends the process with status 1.
KtStr KtFindApplication(const KtStr& name);
// The found directory joined with the name; null when not found.
KtStr KtApplicationPath(const KtStr& name);
// KtBinDir() and the running executable's directory, in that order.
KtDArray<KtStr> KtApplicationSearchDirs();
// Starts the application named by the first word of the command line in the
// background, with the remaining words as its arguments. Words are split at
// blanks, tabs, carriage returns and new lines; quotes and other shell
// characters are passed on literally. When it cannot be started,
// "Couldn't execute <commandLine>" goes to standard error. False when it was
// not found or not started.
bool KtRunApplication(const KtStr& commandLine);
// Runs `command` with "sh -c" in a new rxvt window that prints
// "Command COMPLETE" and waits for return. The title and icon name, when
// given, reach rxvt as literal arguments.
// Pushes "The command \"rxvt\" is required for this operation.  Install and
// try again." when rxvt is not on PATH, and "Unable to execute command." when
// it cannot be started; returns false then.
bool KtRunInTerminal(const char* command, const char* title = nullptr, const char* iconName = nullptr);
