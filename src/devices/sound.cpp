/*
 * Keeps one process-wide sound player pointer, which install() sets and current() reads;
 * PlaySoundAsync forwards to that player when one is set. IsCompleteWaveFile checks a WAVE file's
 * layout from headers alone: first the 12-byte RIFF header, then each chunk's 8-byte id-and-length
 * header, until it reaches the data chunk.
 */
#include "devices/sound.h"

#include <QFile>
#include <QtEndian>

namespace zelkora {

namespace {
// Not owned here; QtSoundPlayer's destructor clears it when that player is the one installed.
SoundPlayer* installedPlayer = nullptr;
}

SoundPlayer* SoundPlayer::current() {
    return installedPlayer;
}

void SoundPlayer::install(SoundPlayer* player) {
    installedPlayer = player;
}

void PlaySoundAsync(const QString& path) {
    if (SoundPlayer* player = SoundPlayer::current())
        player->play(path);
}

bool IsCompleteWaveFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    const QByteArray riff = file.read(12);
    if (riff.size() < 12 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "WAVE")
        return false;

    // Walk the chunks by their headers only; the samples themselves are never read here.
    bool format = false;
    qint64 offset = 12;
    while (offset + 8 <= size) {
        if (!file.seek(offset))
            return false;
        const QByteArray header = file.read(8);
        if (header.size() < 8)
            return false;
        const QByteArray id = header.left(4);
        // The little-endian length counts neither the 8-byte header nor the pad byte.
        const qint64 length = qFromLittleEndian<quint32>(header.constData() + 4);
        // Example: a 3-byte chunk at offset 12 has its body at 20, and the next header is at 20 +
        // 3 + 1 = 24.
        const qint64 body = offset + 8;
        if (id == "fmt ") {
            if (length < 16 || body + length > size)
                return false;
            format = true;
        } else if (id == "data") {
            // The first data chunk decides: it counts only after a fmt chunk, and it must be
            // non-empty and lie wholly inside the file.
            return format && length > 0 && body + length <= size;
        }
        // Chunks are padded to an even length.
        offset = body + length + (length & 1);
    }
    return false;
}

} // namespace zelkora
