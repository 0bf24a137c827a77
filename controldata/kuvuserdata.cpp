// Threads: the GUI thread and the PLC worker both ask for the login; the
// login lock guards the logged-in user and the password-hash limits only.

#include "controldata/kuvuserdata.h"
#include "kernel/thread/kuvmutex.h"

#include "kernel/settings/kuvsettings.h"

#include <sodium.h>


namespace Zarvik {

std::string CkuvUserData::m_currentLoginUser;

namespace {

// Part of the old encoding: another value would make stored integer passwords fail in login.
const unsigned long long kEncodeSeed = 17;

CkuvMutex &loginMutex()
{
    // Created on first use and never deleted, so it can still be locked while static objects are
    // destroyed at exit.
    static CkuvMutex *mutex = new CkuvMutex;
    return *mutex;
}

struct HashLimits {
    unsigned long long ops = crypto_pwhash_OPSLIMIT_INTERACTIVE;
    std::size_t mem = crypto_pwhash_MEMLIMIT_INTERACTIVE;
};

// Takes no lock itself; callers hold loginMutex while they use the reference.
HashLimits &hashLimits()
{
    static HashLimits limits;
    return limits;
}

// libsodium's password strings begin with '$', while the old encoding is a plain number, so the
// first character tells the two forms apart.
bool isHash(const std::string &stored)
{
    return stored.size() > 1 && stored[0] == '$';
}

} // namespace

CkuvUserData::CkuvUserData(CkuvObject *parent) : CkuvAbstractControlData(parent)
{
    m_className = "CkuvUserData";
    storeherits("CkuvUserData");
    // Has to run before prepareUserTable, which may hash the built-in password. A repeated call in
    // the process returns 1, so only a negative result is a failure.
    if (sodium_init() < 0)
        kuvDebug("CkuvUserData::CkuvUserData: the hashing library cannot start");
    prepareUserTable();
    setLoginUser("NOLOGIN");
}

CkuvUserData::~CkuvUserData() = default;

std::string CkuvUserData::adminPassword()
{
    const CkuvSettings settings(CkuvString::fromUtf8("controldata.ini", -1), CkuvSettings::IniFormat);
    const std::string password = settings.value(CkuvString::fromUtf8("User/AdminPassword", -1)).toStdString();
    return password.empty() ? std::string("570429") : password;
}

void CkuvUserData::setPasswordHashLimits(unsigned long long opsLimit, std::size_t memLimit)
{
    CkuvMutexLocker<CkuvMutex> locker(&loginMutex());
    hashLimits().ops = opsLimit;
    hashLimits().mem = memLimit;
}

std::string CkuvUserData::hashPassword(const std::string &password)
{
    // A copy taken under the lock, so that the slow hash runs without it and nobody asking for the
    // login has to wait.
    HashLimits limits;
    {
        CkuvMutexLocker<CkuvMutex> locker(&loginMutex());
        limits = hashLimits();
    }
    char out[crypto_pwhash_STRBYTES];
    // The resulting string carries its salt and limits, so login can still verify it after the
    // limits have changed.
    if (crypto_pwhash_str(out, password.data(), password.size(), limits.ops, limits.mem) != 0)
        return std::string();
    return out;
}

void CkuvUserData::setLoginUser(const std::string &id)
{
    CkuvMutexLocker<CkuvMutex> locker(&loginMutex());
    m_currentLoginUser = id;
}

std::string CkuvUserData::currentLoginUser()
{
    CkuvMutexLocker<CkuvMutex> locker(&loginMutex());
    return m_currentLoginUser.empty() ? std::string("NOLOGIN") : m_currentLoginUser;
}

void CkuvUserData::prepareUserTable()
{
    // SQLite keeps a hash as text in the INTEGER column because it does not look like a number;
    // rows of the old encoding hold integers there.
    if (!executePlain("CREATE TABLE if not exists User(UserID TEXT PRIMARY KEY, Password INTEGER,Privilege INTEGER);"))
        reportStoreFailure("Create User Table Failed");
    // Hashing is slow: only offer the built-in user when it is missing (the
    // insert would fail on the key anyway).
    if (!userLog("ADMIN").UserID.empty())
        return;
    // adminPassword counts only at this point: once the row exists, a changed INI file leaves its
    // password as it is.
    tagUserData admin;
    admin.UserID = "ADMIN";
    admin.Password = adminPassword();
    admin.Privilege = 10;
    addUserLog(admin);
}

unsigned long long CkuvUserData::encode(const std::string &password) const
{
    unsigned long long sum = kEncodeSeed;
    for (size_t i = 0; i < password.size(); ++i) {
        const unsigned int byte = static_cast<unsigned char>(password[i]);
        // For "AB" the sum is 17 + 65 * (65 + 1) + 66 * (66 + 2) = 8795, for "BA" it is 8794,
        // because the position counts. The byte is taken unsigned so that characters above 127 do
        // not turn negative.
        sum += static_cast<unsigned int>(byte * (byte + static_cast<unsigned int>(i + 1)));
    }
    return sum;
}

bool CkuvUserData::addUserLog(const tagUserData &user)
{
    if (user.UserID.empty())
        return false;
    const std::string hash = hashPassword(user.Password);
    if (hash.empty() ||
        !execute("INSERT INTO User(UserID,Password,Privilege) VALUES(?,?,?);", user.UserID, hash, user.Privilege)) {
        if (user.UserID != "ADMIN")
            kuvDebug("addUserLog: Add User Failed");
        return false;
    }
    return true;
}

bool CkuvUserData::deleteUserLog(const std::string &id)
{
    if (id.empty())
        return false;
    // If the row were deleted, the next prepareUserTable would create it again with the password
    // of adminPassword.
    if (id == "ADMIN") {
        kuvDebug("deleteUserLog:  Deleting ADMIN is forbidden");
        return false;
    }
    if (!execute("DELETE  FROM User WHERE UserID=?", id)) {
        kuvDebug("deleteUserLog: Delete Failed");
        return false;
    }
    return true;
}

bool CkuvUserData::modifyUserLog(const tagUserData &user)
{
    if (user.UserID.empty())
        return false;
    // The password is hashed as given, so the caller has to fill in the real one; a record from
    // userLog carries only asterisks.
    const std::string hash = hashPassword(user.Password);
    if (hash.empty() ||
        !execute("UPDATE User SET Password=?,Privilege=? WHERE UserID=?;", hash, user.Privilege, user.UserID)) {
        kuvDebug("modifyUserLog: Modify User Log Failed");
        return false;
    }
    return true;
}

tagUserData CkuvUserData::userLog(const std::string &id) const
{
    tagUserData user;
    if (id.empty())
        return user;
    const CkuvSqliteQueryResult rows = m_db->query("SELECT UserID,Privilege FROM User WHERE UserID=?;", id);
    // An empty UserID tells the caller that no row was read; prepareUserTable depends on it.
    if (!rows || rows->isEmpty() || rows->first().count() < 2)
        return user;
    user.UserID = rows->first().toValue<std::string>(0);
    user.Privilege = static_cast<int>(rows->first().toValue<long long>(1));
    user.Password = "******";
    return user;
}

unsigned int CkuvUserData::userLogCount() const
{
    return static_cast<unsigned int>(queryNumber("SELECT COUNT(*) FROM User;"));
}

std::string CkuvUserData::loginUser() const
{
    CkuvMutexLocker<CkuvMutex> locker(&loginMutex());
    // Unlike currentLoginUser, this gives back the string as it stands, even when it is empty.
    return m_currentLoginUser;
}

bool CkuvUserData::logout() const
{
    setLoginUser("NOLOGIN");
    return true;
}

int CkuvUserData::login(const std::string &id, const std::string &password)
{
    if (id.empty())
        return -2;
    const CkuvSqliteQueryResult rows =
        m_db->query("SELECT Password, Privilege FROM User WHERE UserID=?;", id);
    if (!rows || rows->isEmpty() || rows->first().count() < 2)
        return -2;
    const CkuvSqliteVariantVector &row = rows->first();
    const std::string stored = row.toValue<std::string>(0);
    if (isHash(stored)) {
        if (crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) != 0)
            return -3;
    } else {
        if (static_cast<unsigned long long>(row.toValue<long long>(0)) != encode(password))
            return -3;
        // A row of the old encoding: replace it by a hash now that the password is known.
        const std::string hash = hashPassword(password);
        // A failed upgrade does not fail the login; the row keeps its old form and is tried again
        // at the next one.
        if (hash.empty() || !execute("UPDATE User SET Password=? WHERE UserID=?;", hash, id))
            kuvDebug("CkuvUserData::login: the stored password could not be upgraded");
    }
    const int privilege = static_cast<int>(row.toValue<long long>(1));
    // Reached only after the password matched, so a failed attempt leaves the previous login in
    // place.
    setLoginUser(id);
    return privilege;
}

} // namespace Zarvik
