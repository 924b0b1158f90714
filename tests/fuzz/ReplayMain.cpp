// Feeds a target every file of its kept corpus, once each: the inputs fuzzing found worth
// keeping, run as an ordinary test. Usage: tbfuzz_replay TARGET FOLDER
#include "FuzzTarget.h"

#include <QDir>
#include <QFile>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s TARGET CORPUS-FOLDER\n", argv[0]);
        return 2;
    }
    tbfuzz::initialise();
    const auto it = tbfuzz::targets().find(argv[1]);
    if (it == tbfuzz::targets().end()) {
        std::fprintf(stderr, "no target %s\n", argv[1]);
        return 2;
    }
    const QDir corpus(QString::fromLocal8Bit(argv[2]));
    const QStringList files = corpus.entryList(QDir::Files, QDir::Name);
    if (files.isEmpty()) {
        std::fprintf(stderr, "empty corpus %s\n", argv[2]);
        return 1;
    }
    for (const QString& name : files) {
        QFile file(corpus.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        const QByteArray bytes = file.readAll();
        it->second(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    }
    std::printf("%s: %lld inputs\n", argv[1], static_cast<long long>(files.size()));
    return 0;
}
