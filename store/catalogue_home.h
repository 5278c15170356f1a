#pragma once
// Where the program and strumbook-cli keep the catalogue. A program run from a folder it can write
// (a build, or a copy of its own) keeps it beside the executable, as a portable program; one
// installed into the system's folders, or anywhere it cannot write, keeps it in the user's own
// folder, $STRUMBOOK_HOME or else ~/Strumbook. Nothing is copied anywhere.

#include <string>

namespace store {

// What the choice depends on, gathered from the running process by CatalogueHomeFactsFor.
struct CatalogueHomeFacts {
    std::string executableDir;          // the running executable's folder; empty when unknown
    bool executableDirWritable = false; // this user may create files there
    std::string strumbookHome;          // $STRUMBOOK_HOME; empty when unset
    std::string home;                   // $HOME; empty when unset
};

struct CatalogueHome {
    std::string dir;       // ends with '/'; empty when no folder can be named
    bool portable = false; // beside the executable
    std::string error;     // why no folder can be named (Russian, starts in lower case)
};

// The one rule, for the windows and the command line alike.
CatalogueHome ChooseCatalogueHome(const CatalogueHomeFacts& facts);

// True for the folders packages install programs into (/usr/..., /bin, /sbin): never a catalogue's
// place, even for root, who may write there.
bool IsSystemProgramDir(const std::string& dir);

// The facts of this process for an executable in `executableDir`; a relative $STRUMBOOK_HOME is
// taken from the current folder.
CatalogueHomeFacts CatalogueHomeFactsFor(const std::string& executableDir);

// The running executable's folder by the system's record of it (not the command line), ending with
// '/'; empty when the system does not say.
std::string RunningExecutableDir();

// Makes the user's own folder when it is missing (the portable folder exists already). Returns
// what went wrong, in Russian, or an empty string.
std::string PrepareCatalogueHome(const CatalogueHome& home);

} // namespace store
