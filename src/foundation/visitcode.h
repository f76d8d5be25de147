#pragma once

#include <QString>

namespace zelkora {

// What an expected visitor's invitation carries: the prefix "ZV" and 18 characters of an
// alphabet without the look-alikes 0/O and 1/I, e.g. "ZV7KQ2M9XW4HT3RBNP6Y". Upper-case letters
// and digits are typed alike by keyboard-mode scanners on every keyboard layout; the prefix is
// no hexadecimal digit, so no card number and no badge code ("*") reads as a visit code.
inline constexpr char kVisitCodePrefix[] = "ZV";
inline constexpr char kVisitCodeAlphabet[] = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
inline constexpr int kVisitCodeLength = 18; // after the prefix: 90 bits

// The code as stored (upper case) when `typed` is a visit code; empty otherwise. Letter case is
// ignored, as a scanner with Caps Lock on types the other case.
QString VisitCodeFromTyped(const QString& typed);

} // namespace zelkora
