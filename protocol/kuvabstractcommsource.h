/*
 * Gives the transfer operations a default, so a caller can drive a source through this base
 * without knowing its class. The upload and download operations return -1 unless overridden,
 * values() returns an empty array, and setCommonFile() and writeValues() drop their arguments. The
 * type passed to the constructor is kept unchanged, so callers can tell sources apart without a
 * cast.
 */
#pragma once
// A thread that talks to one device and offers the data-exchange operations.
// Everything is inline so that a source overrides only what it supports.

#include "kernel/text/kuvbytearray.h"
#include "kernel/thread/kuvthread.h"
#include "kernel/variant/kuvvariant.h"

#include <map>
#include <string>
#include <vector>

namespace Zarvik {

class CkuvParseTrigger;
class CkuvParseMoldBlock;

class KUV_EXPORT CkuvAbstractCommSource : public CkuvThread {
public:
    typedef unsigned int CommType;
    enum { NoneType = 0, PlcType = 1, UserType = 16 };

    CkuvAbstractCommSource(CommType type, CkuvObject *parent = nullptr) : CkuvThread(parent), m_commType(type) {}
    ~CkuvAbstractCommSource() override {}

    CommType commType() const { return m_commType; }

    virtual void setCommonFile(std::string) {}
    virtual CkuvByteArray values(unsigned int) const { return CkuvByteArray(); }
    virtual void writeValues(unsigned int, const CkuvByteArray &) {}
    virtual int uploadParam(const std::vector<std::string> &) { return -1; }
    // A subclass that declares one uploadParam hides the other overloads in its own scope, so
    // calls through the derived type need a using-declaration; calls through this base still see
    // the full set.
    virtual int uploadParam(const std::string &) { return -1; }
    virtual int uploadParam(const std::vector<unsigned int> &) { return -1; }
    virtual int uploadParam(unsigned int) { return -1; }
    virtual int uploadParam(const CkuvByteArray &) { return -1; }
    virtual int downloadParam(const std::map<std::string, CkuvVariant> &) { return -1; }
    virtual int downloadParam(const std::string &, const CkuvVariant &) { return -1; }
    virtual int downloadParam(const std::map<unsigned int, CkuvVariant> &) { return -1; }
    virtual int downloadParam(unsigned int, const CkuvVariant &) { return -1; }
    virtual int downloadParam(const CkuvByteArray &) { return -1; }
    virtual int downloadAction(const std::vector<unsigned int> &) { return -1; }
    virtual int downloadAction(unsigned int) { return -1; }
    virtual int downloadAction(const CkuvByteArray &) { return -1; }
    virtual int downloadTrigger(const CkuvParseTrigger &) { return -1; }
    virtual int downloadMoldSet(const CkuvParseMoldBlock &) { return -1; }
    virtual int downloadMoldSet() { return -1; }
    // The default is 0 here, unlike the -1 of the transfers.
    virtual int lineStatus() const { return 0; }

private:
    CommType m_commType;
};

} // namespace Zarvik
