#pragma once
// The built-in script libraries of the Tcl and Tk the program is linked with,
// and their installation. An archive is a sequence of built-in files (see
// KtByteBuffer.h), each ended by a null entry; an empty one ends the archive.
// The archives are generated at build time from the installed libraries, and
// each library is written into a directory named after its version ("tcl8.6",
// "tk8.6"), so that a library of another version is never taken for it.
// Installation never replaces a file that is already there, and it leaves the
// working directory as it found it.

#include "base/KtStr.h"

// The Tcl library and its directory name.
extern const char* const TclScriptArchive[];
extern const char TclScriptLibraryName[];
// The Tk library and its directory name.
extern const char* const TkScriptArchive[];
extern const char TkScriptLibraryName[];

// Writes every file of the archive that is missing into directory, creating it
// with its parents when needed. Tells "Created directory <dir>" and, once,
// "Configuring scripts in <dir>" on standard error (after the application name).
// Failures are pushed on the message stack; the walk stops at the first error.
void ExtractScriptArchive(const char* const* archive, const KtStr& directory);

// Removes a written library: its files, its subdirectories and the directory.
// Tells what it does and what failed on standard error.
void RemoveScriptDirectory(const KtStr& directory);
