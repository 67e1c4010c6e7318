// The data module over TLS to the test server (scripts/dbserver start --tls): its own connection and the helper
// connections it opens with its settings (the archive's, stage 1's readers) are encrypted.
#include "dm_fixture.h"

#include "platform/connection_file.h"

TEST_F(DmTest, TheDataModuleAndItsHelperConnectionsAreEncrypted) {
    const sql::TlsOptions tls =
        connfile::TlsOf(connfile::Read(qEnvironmentVariable("BILLING_TEST_DB_DIR") + QStringLiteral("/connection")));
    ASSERT_FALSE(tls.ca.isEmpty()) << "the test server runs without --tls";
    const auto cipher = [](sql::Connection& c) {
        return c.Open(QStringLiteral("show session status like 'Ssl_cipher'"))->AsString(1);
    };
    EXPECT_EQ(cipher(dm.Conn()), QString());
    dm.SetTls(tls);
    const auto p = db.Params();
    ASSERT_TRUE(dm.Connection(p.host, "mysql-5", p.user, p.password, p.database, p.port)) << rec.Texts().join('\n').toStdString();
    EXPECT_FALSE(cipher(dm.Conn()).isEmpty());
    sql::Connection helper;
    helper.Connect(dm.ConnectSettings());
    EXPECT_FALSE(cipher(helper).isEmpty());
    // the rows of the base, read over it
    EXPECT_GT(dm.Conn().Open(QStringLiteral("select count(*) from `users`"))->AsInteger(0), 0);
}
