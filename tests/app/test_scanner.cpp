/*
 * Tests SelectScanner against an in-memory ScannerSources whose sources are indexed from 0. The
 * model argument is a 1-based index into the model list and is passed by reference. An index out
 * of range is rewritten to 1 before matching. A source is then chosen only when its name equals
 * that model's name exactly, case included.
 */
#include "devices/scanner.h"

#include <gtest/gtest.h>

namespace zelkora {
namespace {

// Sources numbered from 0 to count - 1, as real back ends number them.
class FakeSources final : public ScannerSources {
public:
    explicit FakeSources(QStringList names)
        : m_names(std::move(names)) {}
    bool open() override { return true; }
    int sourceCount() override { return static_cast<int>(m_names.size()); }
    // Out-of-range indexes yield nullopt, like a back end asked for a source it lacks.
    std::optional<QString> sourceName(int index) override {
        if (index < 0 || index >= m_names.size())
            return std::nullopt;
        return m_names.at(index);
    }
    bool selectSource(int index) override {
        selected = index;
        return true;
    }
    // Stays -1 unless selectSource was called, which shows when nothing was chosen.
    int selected = -1;

private:
    QStringList m_names;
};

TEST(SelectScannerTest, MatchesTheConfiguredModelExactly) {
    const QStringList models{QStringLiteral("DocketPORT 665"), QStringLiteral("frontend-tester")};
    struct Case {
        QStringList sources;
        int model;
        bool found;
        int selected;
        int modelAfter;
    };
    // Model 1 names "DocketPORT 665", found at source 1. Models 0 and 5 both fall outside 1..2,
    // become 1, and then match source 0. With no sources nothing is selected, and model 1 stays 1.
    const Case cases[] = {
        {{QStringLiteral("Flatbed"), QStringLiteral("DocketPORT 665")}, 1, true, 1, 1},
        {{QStringLiteral("frontend-tester")}, 2, true, 0, 2},
        {{QStringLiteral("docketport 665")}, 1, false, -1, 1}, // names keep their case
        {{QStringLiteral("DocketPORT 665")}, 0, true, 0, 1},   // 0 becomes the first model
        {{QStringLiteral("DocketPORT 665")}, 5, true, 0, 1},   // past the end too
        {{}, 1, false, -1, 1},
    };
    for (const Case& c : cases) {
        FakeSources sources(c.sources);
        // A copy, because SelectScanner may rewrite the model index it is given.
        int model = c.model;
        EXPECT_EQ(SelectScanner(sources, model, models), c.found)
            << c.sources.join(u',').toStdString();
        EXPECT_EQ(sources.selected, c.selected);
        EXPECT_EQ(model, c.modelAfter);
    }
}

TEST(SelectScannerTest, TheProductBackEndHasNoSources) {
    NoScannerSources none;
    int model = 1;
    EXPECT_FALSE(SelectScanner(none, model, {QStringLiteral("DocketPORT 665")}));
}

} // namespace
} // namespace zelkora
