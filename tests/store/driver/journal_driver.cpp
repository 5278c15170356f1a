// Makes the scripted changes in a catalogue as the program would, saying after each one that it
// is made; the journal test kills it at a random moment.
#include "journal_script.h"

#include "store/catalogue_start.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    store::Catalogue c;
    c.AppDir = argv[1];
    const store::StartResult start = store::OpenForStart(c, {});
    if (start.failure || !c.journal)
        return 1;
    const int count = std::atoi(argv[2]);
    for (int i = 0; i < count; ++i) {
        journal_script::Apply(c, i);
        std::printf("%d\n", i);
        std::fflush(stdout);
    }
    // The test kills it before this: no clean end.
    std::quick_exit(0);
}
