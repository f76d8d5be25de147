#pragma once

#include "db/hosts.h"

#include <QList>
#include <QString>

namespace zelkora::hosts {

// Text as the type-ahead compares it: letter case folded and accents dropped ("Müller" and
// "muller" are the same), with the letters that have no decomposition written plainly
// ("Øberg" as "oberg", "Straße" as "strasse").
QString FoldForMatch(const QString& text);

// The type-ahead of the entry form: finds active hosts by what the desk has typed so far. Every
// word typed must begin a word of the host's first name, last name or department, in any order,
// accents and letter case ignored; nothing typed finds every active host.
class HostMatcher {
public:
    // Keeps the active hosts of `hosts`, in their order.
    explicit HostMatcher(const QList<db::Host>& hosts);

    // The hosts `typed` finds, in the order they were given, at most `limit` of them.
    QList<db::Host> match(const QString& typed, int limit = 50) const;

private:
    struct Entry {
        db::Host host;
        QStringList words; // the folded words of first name, last name and department
    };
    QList<Entry> m_entries;
};

} // namespace zelkora::hosts
