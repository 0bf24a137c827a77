#pragma once
// Users of the panel with password and privilege, login and the logged-in user.

#include "controldata/kuvabstractcontroldata.h"

#include <cstddef>

namespace Zarvik {

class KUV_EXPORT CkuvUserData : public CkuvAbstractControlData {
public:
    // The built-in user "ADMIN" is offered with the password of adminPassword().
    explicit CkuvUserData(CkuvObject *parent = nullptr);
    ~CkuvUserData() override;

    bool addUserLog(const tagUserData &user) override;
    bool deleteUserLog(const std::string &id) override;
    tagUserData userLog(const std::string &id) const override;
    bool modifyUserLog(const tagUserData &user) override;
    unsigned int userLogCount() const override;
    std::string loginUser() const override;
    bool logout() const override;
    // The privilege (0 or more); -2 for an unknown or empty id, -3 for a wrong
    // password. A row still holding the old integer encoding is rehashed on
    // its first successful login.
    int login(const std::string &id, const std::string &password) override;

    void prepareUserTable();
    // The old additive encoding, kept to accept rows written with it.
    unsigned long long encode(const std::string &password) const;

    // The password of the built-in user: the key "User/AdminPassword" of the
    // INI file "controldata.ini" in the working folder (beside "database.db"),
    // "570429" when the file or the key is missing or empty.
    static std::string adminPassword();
    // The logged-in user of the process ("NOLOGIN" when nobody is).
    static std::string currentLoginUser();
    // Cost of the password hash. Production keeps the interactive limits;
    // tests lower them to stay fast.
    static void setPasswordHashLimits(unsigned long long opsLimit, std::size_t memLimit);

    static std::string m_currentLoginUser;

private:
    // A salted slow hash of the password; empty when hashing failed.
    static std::string hashPassword(const std::string &password);
    static void setLoginUser(const std::string &id);
};

} // namespace Zarvik
