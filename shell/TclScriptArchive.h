#pragma once
// The built-in script libraries of the Tcl and Tk the program is linked with,
// and their installation. An archive is a sequence of built-in files (see
// KtByteBuffer.h), each ended by a null entry; an empty one ends the archive.
// The archives are generated at build time from the installed libraries, and
// each library is written into a directory named after its version ("tcl8.6",
// "tk8.6"), so that a library of another version is never taken for it.
// A new library directory appears whole: it is written into a private
// directory beside it and renamed into place, so that processes starting at
// once never see a half-written library; the one that loses the race takes
// the winner's. Installation never replaces a file that is already there, and
// it leaves the working directory as it found it.

#include "base/KtStr.h"

// The Tcl library and its directory name.
extern const char* const TclScriptArchive[];
extern const char TclScriptLibraryName[];
// The Tk library and its directory name.
extern const char* const TkScriptArchive[];
extern const char TkScriptLibraryName[];
// The installed libraries the archives were made from.
extern const char TclSystemScriptLibrary[];
extern const char TkSystemScriptLibrary[];

// Makes directory hold every file of the archive. A missing directory is
// written whole beside itself and renamed into place (its parents created as
// needed), then "Created directory <dir>" and "Configuring scripts in <dir>"
// are told on standard error after the application name; when another process
// put the directory there first, its library is kept and nothing is told. In
// an existing directory only missing files are written, and "Configuring
// scripts in <dir>" is told when any was.
// Failures are pushed on the message stack; the walk stops at the first error,
// and a directory this call was writing is removed again.
void ExtractScriptArchive(const char* const* archive, const KtStr& directory);

// The directory to take a library from: `name` under the script library
// directory of the base directory, written from the archive when missing; or
// systemDir when no home directory is known (nothing is created under "/"),
// or when the library cannot be written there, which is told once on
// standard error with the reason. Leaves the message stack as it found it.
KtStr InstallScriptLibrary(const char* const* archive, const char* name, const char* systemDir);

// Removes a written library: its files, its subdirectories and the directory.
// Tells what it does and what failed on standard error.
void RemoveScriptDirectory(const KtStr& directory);
