// Runs the program's own encryption or restore over a folder, so that a test can kill
// it with SIGKILL at any instant:
//   protect_worker encrypt|restore FOLDER PASSWORD
// It prints "ready" just before the work begins and "done" when it is over.
#include "protect/FolderProtection.h"

#include "platform/RunError.h"

#include <QString>
#include <cstdio>
#include <cstring>

int main(int argc, char* argv[])
{
    if (argc != 4)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[2]);
    const QString password = QString::fromLocal8Bit(argv[3]);
    std::printf("ready\n");
    std::fflush(stdout);
    try {
        if (std::strcmp(argv[1], "encrypt") == 0) {
            quenlark::encryptRecordFiles(folder, password, {});
        } else {
            quenlark::finishInterruptedWork(folder);
            quenlark::restoreRecordFiles(folder, password);
        }
    } catch (const quenlark::RunError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("done\n");
    return 0;
}
