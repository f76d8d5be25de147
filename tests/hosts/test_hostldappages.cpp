// The directory sync against a directory whose size limit is below the number of staff: the
// answer comes in pages and the sync takes every page.
#include "hosts/slapdfixture.h"

#include <QProcess>

namespace zelkora {
namespace {

constexpr int kSizeLimitExceeded = 4;

class HostLdapPagesTest : public test::SlapdTest {
protected:
    // Anonymous searches get at most five entries in one answer; paged ones get them all, as
    // directories that limit answers commonly allow.
    QString globalConfig() override {
        return QStringLiteral("sizelimit size.soft=5 size.hard=5 size.prtotal=unlimited\n");
    }
    void SetUp() override {
        SlapdTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QByteArray more;
        for (int i = 1; i <= 9; ++i) {
            const QByteArray uid = "p" + QByteArray::number(i);
            const QByteArray last = "Person" + QByteArray::number(i);
            more += person(uid.constData(), "Staff", last.constData(), "Support");
        }
        ldap("ldapadd", more);
    }
    hosts::LdapSettings anonymous() const {
        hosts::LdapSettings s = settings();
        s.bindDn.clear(); // the administrator knows no limits
        s.password.clear();
        return s;
    }
};

TEST_F(HostLdapPagesTest, EveryPageIsReadWhateverItsSize) {
    // The limit bites: one answer of the whole search is cut short (exit 4, size limit).
    QProcess search;
    search.start(QStringLiteral("ldapsearch"),
                 {QStringLiteral("-x"), QStringLiteral("-H"), uri(), QStringLiteral("-b"),
                  settings().baseDn, QStringLiteral("(objectClass=inetOrgPerson)")});
    ASSERT_TRUE(search.waitForFinished(15000));
    ASSERT_EQ(search.exitCode(), kSizeLimitExceeded);

    bool first = true;
    for (const int pageSize : {1, 4, 5, 500}) {
        SCOPED_TRACE(pageSize);
        hosts::LdapSettings s = anonymous();
        s.pageSize = pageSize;
        hosts::LdapSyncReport report;
        const StationError error = hosts::SyncHostsFromLdap(s, &report);
        ASSERT_FALSE(error.isError()) << error;
        EXPECT_EQ(report.added, first ? 12 : 0);
        EXPECT_EQ(report.updated, first ? 0 : 12);
        EXPECT_EQ(report.deactivated, 0); // nobody taken for gone
        EXPECT_EQ(hosts(true).size(), 12);
        first = false;
    }
}

} // namespace
} // namespace zelkora
