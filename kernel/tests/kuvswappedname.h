#pragma once
// While alive, every open of the file `from` by its name through CkuvFile
// (the name encoding) opens `to` instead: a path replaced between a check
// of it and an open by name. A reader that opens the file once, through
// the file gate, never meets the replacement.

#include "kernel/file/kuvfile.h"

#include <string>
#include <utility>

namespace kuvtest {

class SwappedName {
public:
    SwappedName(const std::string &from, const std::string &to)
    {
        names() = {from, to};
        Zarvik::CkuvFile::setEncodingFunction(&encode);
    }
    ~SwappedName() { Zarvik::CkuvFile::setEncodingFunction(nullptr); }
    SwappedName(const SwappedName &) = delete;
    SwappedName &operator=(const SwappedName &) = delete;

private:
    static std::pair<std::string, std::string> &names()
    {
        static std::pair<std::string, std::string> swap;
        return swap;
    }
    static Zarvik::CkuvByteArray encode(const Zarvik::CkuvString &name)
    {
        const std::string plain = name.toStdString();
        return Zarvik::CkuvByteArray((plain == names().first ? names().second : plain).c_str());
    }
};

} // namespace kuvtest
