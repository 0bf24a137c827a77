/*
 * Checks user accounts from both sides: through login and the add, modify and delete calls, and
 * through raw queries on the stored rows. Constructing CkuvUserData creates the table and the
 * built-in ADMIN row, so tests that insert rows by hand construct it first. A login returns the
 * user's privilege, or a negative code that tells an unknown id from a wrong password. Objects
 * built later in the same folder see the same database file.
 */
#include "support/kuvcontroldatatestsupport.h"

#include "controldata/kuvuserdata.h"
#include "kernel/tests/kuvtestsupport.h"


using namespace Zarvik;
using kuvcdtest::RawRow;

namespace {

typedef kuvcdtest::ControlDataTest UserTest;

TEST_F(UserTest, BuiltInUserLoginAndLogout)
{
    CkuvUserData users;
    EXPECT_EQ(ddl("User"), "CREATE TABLE User(UserID TEXT PRIMARY KEY, Password INTEGER,Privilege INTEGER)");
    EXPECT_EQ(users.userLogCount(), 1u);
    const tagUserData admin = users.userLog("ADMIN");
    EXPECT_EQ(admin.UserID, "ADMIN");
    // The password comes back masked, so callers never get the stored hash from this lookup.
    EXPECT_EQ(admin.Password, "******");
    EXPECT_EQ(admin.Privilege, 10);
    // The column is declared INTEGER, but sqlite keeps text that does not look like a number as
    // text, so the hash fits unchanged.
    const auto stored = raw("SELECT typeof(Password), substr(Password, 1, 10), Privilege FROM User");
    EXPECT_EQ(stored, (std::vector<RawRow>{{"text", "$argon2id$", "10"}}));

    EXPECT_EQ(users.loginUser(), "NOLOGIN");
    EXPECT_EQ(users.login("ADMIN", "570429"), 10);
    EXPECT_EQ(users.loginUser(), "ADMIN");
    // -3 means the id exists but the password is wrong; -2 below means there is no such id, the
    // empty id included.
    EXPECT_EQ(users.login("ADMIN", "570428"), -3);
    EXPECT_EQ(users.login("NOBODY", "570429"), -2);
    EXPECT_EQ(users.login("", "570429"), -2);
    EXPECT_EQ(users.loginUser(), "ADMIN"); // failed logins change nothing
    EXPECT_TRUE(users.logout());
    EXPECT_EQ(users.loginUser(), "NOLOGIN");
    // Ids that are not found give a record with an empty UserID rather than an error.
    EXPECT_EQ(users.userLog("nobody").UserID, "");
}

TEST_F(UserTest, OldIntegerEncodingLogsInAndIsUpgraded)
{
    CkuvUserData users;
    const unsigned long long old = users.encode("pw");
    EXPECT_EQ(users.encode(""), users.encode(std::string())); // the seed
    // Each character c at position i, counted from 1, adds c * (c + i) to the seed. For "pw" that
    // is 112 * 113 + 119 * 121 = 12656 + 14399 = 27055.
    EXPECT_EQ(old - users.encode(""), (112u * (112u + 1u)) + (119u * (119u + 2u)));
    // Written without quotes, so the cell is a real integer, which is how the old encoding is
    // recognisable in the table.
    ASSERT_TRUE(rawExec("INSERT INTO User VALUES('OLD', " + std::to_string(old) + ", 3);"));

    EXPECT_EQ(users.login("OLD", "wrong"), -3);
    // A failed login must leave the old value in place; converting it here would store a hash of
    // the wrong password.
    EXPECT_EQ(raw("SELECT typeof(Password) FROM User WHERE UserID='OLD'"), (std::vector<RawRow>{{"integer"}}));
    EXPECT_EQ(users.login("OLD", "pw"), 3);
    EXPECT_EQ(raw("SELECT typeof(Password), substr(Password, 1, 10) FROM User WHERE UserID='OLD'"),
              (std::vector<RawRow>{{"text", "$argon2id$"}}));
    // This login is checked against the new hash, since the integer has already been replaced.
    EXPECT_EQ(users.login("OLD", "pw"), 3);
    EXPECT_EQ(users.login("OLD", "wrong"), -3);
}

// Stored hashes are standard Argon2id strings, so a database moves between
// builds of the hashing library (Linux, Windows): the Argon2 reference's own
// example ("password", salt "somesalt", 64 MiB, two passes) logs in.
TEST_F(UserTest, StandardArgon2idStringLogsIn)
{
    CkuvUserData users;
    ASSERT_TRUE(rawExec("INSERT INTO User VALUES('STD', '$argon2id$v=19$m=65536,t=2,p=1$c29tZXNhbHQ$"
                        "CTFhFdXPJO1aFaMaO6Mm5c8y7cJHAph8ArZWb2GRPPc', 4);"));
    EXPECT_EQ(users.login("STD", "password"), 4);
    EXPECT_EQ(users.login("STD", "Password"), -3);
    // 17 characters reach just past "m=" and stop before the memory cost, which depends on the
    // limits set in SetUp.
    const auto made = raw("SELECT substr(Password, 1, 17) FROM User WHERE UserID='ADMIN'");
    EXPECT_EQ(made, (std::vector<RawRow>{{"$argon2id$v=19$m="}}));
}

TEST_F(UserTest, AddModifyDelete)
{
    {
        // The inner scope destroys this object before the next one is built, which plays the part
        // of a restart.
        CkuvUserData users;
        tagUserData op{"op", "secret-1", 2};
        ASSERT_TRUE(users.addUserLog(op));
        {
            kuvtest::StdoutCapture out;
            EXPECT_FALSE(users.addUserLog(op));
            EXPECT_NE(out.text().find("addUserLog: Add User Failed"), std::string::npos);
            // The failure message must not print the password that was being added.
            EXPECT_EQ(out.text().find("secret-1"), std::string::npos);
        }
        EXPECT_FALSE(users.addUserLog(tagUserData{"", "x", 1}));
        ASSERT_TRUE(users.addUserLog(tagUserData{"blank", "", 1}));
        // An empty password is allowed and is compared exactly, so a single space does not match
        // it.
        EXPECT_EQ(users.login("blank", ""), 1);
        EXPECT_EQ(users.login("blank", " "), -3);

        // Two salts: equal passwords are stored differently.
        ASSERT_TRUE(users.addUserLog(tagUserData{"op2", "secret-1", 2}));
        EXPECT_EQ(raw("SELECT count(DISTINCT Password) FROM User WHERE UserID IN ('op','op2')"),
                  (std::vector<RawRow>{{"2"}}));

        ASSERT_TRUE(users.modifyUserLog(tagUserData{"ADMIN", "new-admin", 9}));
        EXPECT_TRUE(users.modifyUserLog(tagUserData{"ghost", "x", 1})); // no such row: nothing changes
        EXPECT_FALSE(users.modifyUserLog(tagUserData{"", "x", 1}));
        {
            kuvtest::StdoutCapture out;
            EXPECT_FALSE(users.deleteUserLog("ADMIN"));
            EXPECT_NE(out.text().find("deleteUserLog:  Deleting ADMIN is forbidden"), std::string::npos);
        }
        // The lower-case id passes the ADMIN guard and matches no row; deleting nothing still
        // counts as success.
        EXPECT_TRUE(users.deleteUserLog("admin")); // ids are case-sensitive
        EXPECT_TRUE(users.deleteUserLog("op2"));
        EXPECT_FALSE(users.deleteUserLog(""));
        // ADMIN, op and blank remain; op2 is gone.
        EXPECT_EQ(users.userLogCount(), 3u);
    }
    CkuvUserData again; // the changed built-in user survives a restart
    // Building the object again must not put the built-in password back over the changed row.
    EXPECT_EQ(again.login("ADMIN", "570429"), -3);
    EXPECT_EQ(again.login("ADMIN", "new-admin"), 9);
    EXPECT_EQ(again.login("op", "secret-1"), 2);
}

TEST_F(UserTest, BuiltInPasswordFromTheSettings)
{
    EXPECT_EQ(CkuvUserData::adminPassword(), "570429");
    // The settings must be in place before the object below is built, because its constructor
    // stores the built-in user's password. The second adminPassword call also shows that the value
    // is not cached from the first.
    writeFile("controldata.ini", "[User]\nAdminPassword=from-settings\n");
    EXPECT_EQ(CkuvUserData::adminPassword(), "from-settings");
    CkuvUserData users;
    EXPECT_EQ(users.login("ADMIN", "570429"), -3);
    EXPECT_EQ(users.login("ADMIN", "from-settings"), 10);
}

} // namespace
