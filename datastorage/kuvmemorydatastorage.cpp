// Threads: see the header. Writers queue data-sensor events under the item
// lock; the sensor delivers them later with no lock of this storage held.

#include "datastorage/kuvmemorydatastorage.h"

#include "datastorage/kuvparsedbjson.h"
#include "datastorage/kuvstoragerow_p.h"
#include "datastorage/kuvvalueslots_p.h"
#include "kernel/file/kuvfilegate.h"
#include "kernel/platform/kuvfileio.h"
#include "kernel/kuvapplicationplus.h"
#include "kernel/messaging/kuvdatasensor.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstring>

namespace Zarvik {

namespace {

// a is the item's side and b the limit: compare(3, 5, Less) is true. Both are unsigned, so no
// value counts as negative.
bool compare(unsigned int a, unsigned int b, CkuvAbstractDataStorage::Operator op)
{
    switch (op) {
    case CkuvAbstractDataStorage::Equal:
        return a == b;
    case CkuvAbstractDataStorage::NotEqual:
        return a != b;
    case CkuvAbstractDataStorage::Less:
        return a < b;
    case CkuvAbstractDataStorage::Greater:
        return a > b;
    case CkuvAbstractDataStorage::LessEqual:
        return a <= b;
    case CkuvAbstractDataStorage::GreaterEqual:
        return a >= b;
    }
    // Reached when a number outside the six operators was cast to the type, such as 7; it then
    // selects nothing.
    return false;
}

// Relies on the operators being numbered without a gap from Equal to GreaterEqual. It lets the
// selections skip a scan that could not match; a new operator has to be placed within these bounds
// and added to compare.
bool validOperator(CkuvAbstractDataStorage::Operator op)
{
    return op >= CkuvAbstractDataStorage::Equal && op <= CkuvAbstractDataStorage::GreaterEqual;
}

// The length is tested first, since size() - n would wrap round for a shorter text. For "a.db" and
// ".db" the comparison starts at position 1. Upper and lower case count as different.
bool endsWith(const std::string &text, const char *suffix)
{
    const size_t n = std::strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

} // namespace

// The default mirror has a relative name, so it lies in the working directory. readDBFile refuses
// the same name as a dictionary.
CkuvMemoryDataStorage::CkuvMemoryDataStorage(CkuvObject *parent) : CkuvAbstractDataStorage(parent)
{
    init("kuvmem.db", CkuvMemoryDB::SyncInterval);
}

CkuvMemoryDataStorage::CkuvMemoryDataStorage(const std::string &mirrorPath, CkuvObject *parent, int mirrorInterval)
    : CkuvAbstractDataStorage(parent)
{
    init(mirrorPath, mirrorInterval);
}

// Common part of both constructors. The timer comes last, because its event asks the mirror
// whether a table exists and so needs m_memoryDB. The indexes are not made here: a null m_ids
// means that no item was ever loaded or inserted, and loading decides by it.
void CkuvMemoryDataStorage::init(const std::string &mirrorPath, int mirrorInterval)
{
    storeherits("CkuvMemoryDataStorage");
    m_slots = new CkuvValueSlots;
    m_memoryDB = new CkuvMemoryDB(mirrorPath, nullptr, mirrorInterval);
    m_timerId = startTimer(1000);
}

CkuvMemoryDataStorage::~CkuvMemoryDataStorage()
{
    // The timer ends first, so that no further tick is requested while the parts it uses are taken
    // down.
    if (m_timerId >= 0)
        killTimer(m_timerId);
    // Changes since the last tick go to the mirror, which writes them before
    // its thread ends.
    if (hasLocalDB())
        syncToMemoryDB();
    delete m_memoryDB;
    delete m_ids;
    delete m_names;
    delete m_slots;
}

// Copies the item's value into the slots, which readValueUnlocked reads without the item lock; a
// deleted item clears its slot. Each change of Value, and each change of Dirty to or from 3, must
// be followed by this call, or those readers keep the old answer.
void CkuvMemoryDataStorage::publish(const tagStorageData &r)
{
    m_slots->set(r.ID, r.Dirty == 3 ? nullptr : &r.Value);
}

void CkuvMemoryDataStorage::publishAll()
{
    if (m_ids)
        for (const auto &entry : *m_ids)
            publish(entry.second);
}

// True only when the slots gave an answer. With any other result the caller must not use *value.
bool CkuvMemoryDataStorage::readValueUnlocked(unsigned int id, CkuvVariant *value) const
{
    return m_slots->read(id, value) == CkuvValueSlots::Answered;
}

// The common lookup: id 0, missing indexes, an unknown id and an item marked deleted all give
// null. The pointer leads into the index, so it must not be kept across syncToMemoryDB or
// fillIndexes, which remove items.
const CkuvMemoryDataStorage::Item *CkuvMemoryDataStorage::present(unsigned int id) const
{
    if (!m_ids || id == 0)
        return nullptr;
    auto it = m_ids->find(id);
    return it == m_ids->end() || it->second.Dirty == 3 ? nullptr : &it->second;
}

// Shares the rules of the const form. Casting const away is allowed because this object itself is
// not const.
CkuvMemoryDataStorage::Item *CkuvMemoryDataStorage::present(unsigned int id)
{
    return const_cast<Item *>(static_cast<const CkuvMemoryDataStorage *>(this)->present(id));
}

// Making the indexes changes how later loads behave: from then on the storage counts as having
// items, even if none is in it.
void CkuvMemoryDataStorage::ensureIndexes()
{
    if (!m_ids)
        m_ids = new IdIndex;
    if (!m_names)
        m_names = new NameIndex;
}

// Replaces all items by the given records. With ids 1, 2, 3 before and 2, 3, 4 in the records,
// slots 2 and 3 are overwritten, 4 is filled, and 1 is cleared last.
void CkuvMemoryDataStorage::fillIndexes(const DataList &records)
{
    ensureIndexes();
    // Readers without the lock see each item that stays throughout: its new
    // value goes over the old one, and only ids that went away are cleared.
    std::vector<unsigned int> before;
    // The old ids are noted before the index is cleared, as afterwards nothing else tells which
    // slots were in use.
    before.reserve(m_ids->size());
    for (const auto &entry : *m_ids)
        before.push_back(entry.first);
    m_ids->clear();
    m_names->clear();
    m_ids->reserve(records.size());
    m_names->reserve(records.size());
    for (const tagStorageData &r : records) {
        if (r.ID == 0)
            continue;
        // emplace does not overwrite: the first record of a repeated id stays, and so does the
        // first id of a repeated name.
        m_ids->emplace(r.ID, r);
        m_names->emplace(r.NameID, r.ID);
    }
    publishAll();
    for (unsigned int id : before)
        if (m_ids->find(id) == m_ids->end())
            m_slots->set(id, nullptr);
}

// Queues a data-sensor event with the item's current value. Between lockWrites and unlockWrites
// the lock is already held, so the event is queued at once and the attaching is left to
// unlockWrites; otherwise this attaches first and then takes the lock itself.
void CkuvMemoryDataStorage::post(Item &r, bool merge)
{
    const CkuvDataSensorEvent::DataMerge m = merge ? CkuvDataSensorEvent::Merge : CkuvDataSensorEvent::NoMerge;
    if (m_writeLocked) {
        m_feed.postValue(int(r.ID), r.Value, m, &r.feedMark);
        m_posted = true;
        return;
    }
    // Called bare: the sensor's thread still reads the queue, under the lock.
    m_feed.attach();
    CkuvMutexLocker<CkuvMutex> locker(&m_mutex);
    m_feed.postValue(int(r.ID), r.Value, m, &r.feedMark);
}

// Opens a group of changes under one hold of the item lock. The flag is set after locking and so
// is guarded by it; each call needs a matching unlockWrites.
void CkuvMemoryDataStorage::lockWrites()
{
    m_mutex.lock();
    m_writeLocked = true;
}

void CkuvMemoryDataStorage::unlockWrites()
{
    // Both flags are read and cleared while the lock is still held. After the release another
    // writer may set them for its own group.
    const bool posted = m_posted;
    m_posted = false;
    m_writeLocked = false;
    m_mutex.unlock();
    // Attaching takes the sensor's lock, so it waits for the item lock's
    // release; the sensor then takes what was queued. Made here, the sensor
    // lives on the thread of the first change, as with a post.
    if (posted)
        m_feed.attach();
}

// Keys

std::string CkuvMemoryDataStorage::nameID(unsigned int id) const
{
    const tagStorageData *r = present(id);
    return r ? r->NameID : std::string();
}

// A deleted item keeps its entry in the name index until a sync cycle removes it, so a name that
// is found must still pass present(). The result is 0 or the id of an item that can be read.
unsigned int CkuvMemoryDataStorage::ID(const std::string &name) const
{
    if (!m_names)
        return 0;
    auto it = m_names->find(name);
    return it != m_names->end() && present(it->second) ? it->second : 0;
}

unsigned int CkuvMemoryDataStorage::commSource(unsigned int id) const
{
    const tagStorageData *r = present(id);
    return r ? r->CommSource : 0;
}

unsigned int CkuvMemoryDataStorage::commSource(const std::string &name) const
{
    // An unknown name becomes id 0, which no item has, so the id form answers 0. The other queries
    // by name lean on the same chain.
    return commSource(ID(name));
}

CkuvAbstractDataStorage::NameList CkuvMemoryDataStorage::nameIDList(const IdList &ids) const
{
    // One entry for each id asked, in the same order and with repeats. An unknown id gives an
    // empty string, so result i still belongs to ids[i].
    NameList result;
    result.reserve(ids.size());
    for (unsigned int id : ids)
        result.push_back(nameID(id));
    return result;
}

CkuvAbstractDataStorage::IdList CkuvMemoryDataStorage::IDList(const NameList &names) const
{
    // An unknown name gives 0 in its place and is not left out, so a list query fed with this
    // result keeps its positions.
    IdList result;
    result.reserve(names.size());
    for (const std::string &name : names)
        result.push_back(ID(name));
    return result;
}

CkuvAbstractDataStorage::IdList CkuvMemoryDataStorage::commSourceList(const IdList &ids) const
{
    IdList result;
    result.reserve(ids.size());
    for (unsigned int id : ids)
        result.push_back(commSource(id));
    return result;
}

CkuvAbstractDataStorage::IdList CkuvMemoryDataStorage::commSourceList(const NameList &names)
{
    IdList result;
    result.reserve(names.size());
    for (const std::string &name : names)
        result.push_back(commSource(name));
    return result;
}

namespace {

// Sorts the value types into the four kinds that are stored: signed integer, double, string and
// unsigned integer. A code that is not listed, 0 or 15 for example, gives Invalid, and with it no
// value can be stored.
CkuvVariant::Type storeType(unsigned char valueType)
{
    switch (valueType) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 11: case 12: case 14:
        return CkuvVariant::LongLong;
    case 8: case 9:
        return CkuvVariant::Double;
    case 10:
        return CkuvVariant::StdString;
    case 13: case 16:
        return CkuvVariant::ULongLong;
    default:
        return CkuvVariant::Invalid;
    }
}

} // namespace

// Gives the value in the item's storage type, or a null variant when the type code is unknown or
// the conversion impossible. A double given to an item of type 3 becomes a long long; a long long
// given to it comes back as it is.
CkuvVariant CkuvMemoryDataStorage::toStoreValue(unsigned char valueType, const CkuvVariant &value) const
{
    const CkuvVariant::Type target = storeType(valueType);
    if (target != CkuvVariant::Invalid && value.type() == target)
        return value;
    if (target == CkuvVariant::Invalid || !value.canConvert(target))
        return CkuvVariant();
    switch (target) {
    case CkuvVariant::LongLong:
        return CkuvVariant(value.toLongLong());
    case CkuvVariant::Double:
        return CkuvVariant(value.toDouble());
    case CkuvVariant::StdString:
        return CkuvVariant(value.toStdString());
    // Only the unsigned kind is left here, as Invalid has already returned above.
    default:
        return CkuvVariant(value.toULongLong());
    }
}

// Insertion and deletion

void CkuvMemoryDataStorage::insertData(const tagStorageData &data)
{
    // Id 0 means no item, and present() never finds it, so such a record is not taken.
    if (data.ID == 0)
        return;
    ensureIndexes();
    auto it = m_ids->find(data.ID);
    // An id in the index is never inserted twice. One that still waits for its deletion is
    // revived: it becomes an insertion and its value is published again, since the deletion had
    // cleared its slot. One that is in use stays untouched.
    if (it != m_ids->end()) {
        if (it->second.Dirty == 3) {
            it->second.Dirty = 1;
            publish(it->second);
        } else
            kuvDebug("CkuvMemoryDataStorage::insertData: ID= %u Already Exists", data.ID);
        return;
    }
    tagStorageData &stored = m_ids->emplace(data.ID, data).first->second;
    // Overrides any state the caller's record carried, so that the next cycle offers the item to
    // the mirror.
    stored.Dirty = 1;
    // A name that is already taken keeps leading to its earlier id; the new item is then reached
    // by number only.
    m_names->emplace(data.NameID, data.ID);
    publish(stored);
}

void CkuvMemoryDataStorage::insertDataList(const DataList &datas)
{
    for (const tagStorageData &d : datas)
        insertData(d);
}

// Only marks the item: lookups and the slots hide it at once, while the record stays until the
// mirror has accepted the deletion. An unknown id changes nothing.
void CkuvMemoryDataStorage::deleteData(unsigned int id)
{
    if (!m_ids || id == 0)
        return;
    auto it = m_ids->find(id);
    if (it != m_ids->end()) {
        it->second.Dirty = 3;
        publish(it->second);
    }
}

void CkuvMemoryDataStorage::deleteData(const std::string &name)
{
    deleteData(ID(name));
}

void CkuvMemoryDataStorage::deleteDataList(const IdList &ids)
{
    for (unsigned int id : ids)
        deleteData(id);
}

void CkuvMemoryDataStorage::deleteDataList(const NameList &names)
{
    for (const std::string &name : names)
        deleteData(name);
}

void CkuvMemoryDataStorage::deleteDataList(unsigned int value, Operator op)
{
    // The ids are collected in full before the first one is marked, so marking cannot disturb the
    // selection.
    deleteDataList(validID(value, op));
}

void CkuvMemoryDataStorage::deleteDataListBetween(unsigned int low, unsigned int high)
{
    // The upper bound is not included: 10 and 20 delete the ids 10 to 19.
    deleteDataList(validID(low, high));
}

void CkuvMemoryDataStorage::deleteDataListByField(std::string field, FieldType, const CkuvVariant &value, Operator op)
{
    // The field may be Block or Dirty. Any other gives no ids, so nothing is deleted.
    const IdList ids = selectByField(field, value, op);
    if (!ids.empty())
        deleteDataList(ids);
}

// Queries

CkuvVariant CkuvMemoryDataStorage::queryValue(unsigned int id) const
{
    // A null result may mean an item that is missing or one whose stored value is null; queryData
    // tells them apart by its ID.
    const tagStorageData *r = present(id);
    return r ? r->Value : CkuvVariant();
}

CkuvVariant CkuvMemoryDataStorage::queryValue(const std::string &name) const
{
    return queryValue(ID(name));
}

CkuvAbstractDataStorage::ValueList CkuvMemoryDataStorage::queryValueList(const IdList &ids) const
{
    ValueList result;
    result.reserve(ids.size());
    for (unsigned int id : ids)
        result.push_back(queryValue(id));
    return result;
}

CkuvAbstractDataStorage::ValueList CkuvMemoryDataStorage::queryValueList(const NameList &names)
{
    // Names are resolved first. An unknown one becomes 0 and then a null value in its place, so
    // the result is as long as the list of names.
    return queryValueList(IDList(names));
}

// Returns a copy, which the caller may keep after the lock is released. ID 0 in it says that no
// item was found.
tagStorageData CkuvMemoryDataStorage::queryData(unsigned int id) const
{
    const tagStorageData *r = present(id);
    return r ? *r : tagStorageData();
}

tagStorageData CkuvMemoryDataStorage::queryData(const std::string &name) const
{
    return queryData(ID(name));
}

CkuvAbstractDataStorage::DataList CkuvMemoryDataStorage::queryDataList(const IdList &ids) const
{
    DataList result;
    result.reserve(ids.size());
    for (unsigned int id : ids)
        result.push_back(queryData(id));
    return result;
}

CkuvAbstractDataStorage::DataList CkuvMemoryDataStorage::queryDataList(const NameList &names) const
{
    return queryDataList(IDList(names));
}

// Compares the field name exactly, letter case included. The one-byte fields are widened to int.
// DBSource and Dirty are not among the names known here and give null, as does a missing item.
CkuvVariant CkuvMemoryDataStorage::queryField(unsigned int id, const std::string &field, FieldType) const
{
    const tagStorageData *r = present(id);
    if (!r)
        return CkuvVariant();
    if (field == "ID")
        return CkuvVariant(r->ID);
    if (field == "NameID")
        return CkuvVariant(r->NameID);
    if (field == "CommSource")
        return CkuvVariant(int(r->CommSource));
    if (field == "RW")
        return CkuvVariant(int(r->RW));
    if (field == "Block")
        return CkuvVariant(int(r->Block));
    if (field == "ValueT")
        return CkuvVariant(int(r->ValueT));
    if (field == "Value")
        return r->Value;
    if (field == "DefValue")
        return r->DefValue;
    if (field == "Max")
        return r->Max;
    if (field == "Min")
        return r->Min;
    return CkuvVariant();
}

CkuvVariant CkuvMemoryDataStorage::queryField(const std::string &name, const std::string &field, FieldType type) const
{
    return queryField(ID(name), field, type);
}

CkuvAbstractDataStorage::ValueList CkuvMemoryDataStorage::queryFieldList(const IdList &ids, const std::string &field,
                                                                         FieldType type) const
{
    ValueList result;
    result.reserve(ids.size());
    for (unsigned int id : ids)
        result.push_back(queryField(id, field, type));
    return result;
}

CkuvAbstractDataStorage::ValueList CkuvMemoryDataStorage::queryFieldList(const NameList &names,
                                                                         const std::string &field,
                                                                         FieldType type) const
{
    return queryFieldList(IDList(names), field, type);
}

// Selects the ids first and reads them afterwards. Apart from Equal, the order of the values is
// that of the index, not of the ids.
CkuvAbstractDataStorage::ValueList CkuvMemoryDataStorage::queryValueList(unsigned int value, Operator op) const
{
    return queryValueList(validID(value, op));
}

CkuvAbstractDataStorage::DataList CkuvMemoryDataStorage::queryDataList(unsigned int value, Operator op) const
{
    return queryDataList(validID(value, op));
}

CkuvAbstractDataStorage::ValueList CkuvMemoryDataStorage::queryValueListBetween(unsigned int low,
                                                                                unsigned int high) const
{
    // Covers low up to but not including high; low equal to high gives an empty list.
    return queryValueList(validID(low, high));
}

CkuvAbstractDataStorage::DataList CkuvMemoryDataStorage::queryDataListBetween(unsigned int low,
                                                                              unsigned int high) const
{
    return queryDataList(validID(low, high));
}

CkuvAbstractDataStorage::ValueList CkuvMemoryDataStorage::queryFieldList(unsigned int value, const std::string &field,
                                                                         FieldType type, Operator op) const
{
    return queryFieldList(validID(value, op), field, type);
}

CkuvAbstractDataStorage::ValueList CkuvMemoryDataStorage::queryFieldListBetween(unsigned int low, unsigned int high,
                                                                                const std::string &field,
                                                                                FieldType type) const
{
    return queryFieldList(validID(low, high), field, type);
}

// Turns a field condition into ids for the deletions and queries by field. A choice by Block
// leaves deleted items out, while a choice by Dirty can find them: Equal with 3 gives just those
// waiting for deletion.
CkuvAbstractDataStorage::IdList CkuvMemoryDataStorage::selectByField(const std::string &field,
                                                                     const CkuvVariant &value, Operator op) const
{
    if (field == "Block")
        return validIDByBlock(value.toUInt(), op);
    if (field == "Dirty")
        return validIDByDirty(value.toUInt(), op);
    kuvDebug("CkuvMemoryDataStorage::deleteDataListByField: Not Support ByField%s", field.c_str());
    return IdList();
}

CkuvAbstractDataStorage::ValueList CkuvMemoryDataStorage::queryValueListByField(const std::string &field, FieldType,
                                                                                const CkuvVariant &value,
                                                                                Operator op) const
{
    const IdList ids = selectByField(field, value, op);
    // For Block the ids belong to items in use, so the ordinary query can read them. An
    // unsupported field ends here too, with an empty list.
    if (field != "Dirty")
        return ids.empty() ? ValueList() : queryValueList(ids);
    // Deleted items are selected by their dirty state, so they are read
    // straight from the index rather than through the lookups that hide them.
    ValueList result;
    result.reserve(ids.size());
    // The lookup needs no test: each id was taken from this same index a moment ago, and without
    // an index the list is empty.
    for (unsigned int id : ids)
        result.push_back(m_ids->find(id)->second.Value);
    return result;
}

CkuvAbstractDataStorage::DataList CkuvMemoryDataStorage::queryDataListByField(const std::string &field, FieldType,
                                                                              const CkuvVariant &value,
                                                                              Operator op) const
{
    // Deleted items are selected by their dirty state (and only by it), so
    // the records are copied straight from the index.
    const IdList ids = selectByField(field, value, op);
    // The copies carry their Dirty state, so a caller can see which change is pending for each
    // item.
    DataList result;
    result.reserve(ids.size());
    for (unsigned int id : ids)
        result.push_back(m_ids->find(id)->second);
    return result;
}

// Updates

bool CkuvMemoryDataStorage::storeValue(tagStorageData &r, const CkuvVariant &value)
{
    // The return value tells the caller whether there is a change to post. A null value is no
    // change and leaves the stored one in place.
    if (value.isNull())
        return false;
    // Made in place: no variant assignment but the store itself.
    const CkuvVariant converted = toStoreValue(r.ValueT, value);
    // Compared after conversion, so only a real difference counts: an item of type 3 that holds 5
    // and is given 5.0 stays as it is, with no event and no work for the mirror.
    if (r.Value.cmp(converted))
        return false;
    r.Value = converted;
    // Published right after the store, so that readers without the lock get the new value before
    // the event is queued.
    publish(r);
    // An item not yet in the mirror must still travel as an insertion.
    if (r.Dirty != 1)
        r.Dirty = 2;
    return true;
}

CkuvVariant CkuvMemoryDataStorage::updateValue(unsigned int id, const CkuvVariant &value, bool merge)
{
    Item *r = present(id);
    if (!r)
        return CkuvVariant();
    // Copied before the store, which overwrites it. It is returned whether or not the new value
    // differs, so it does not show if a change took place.
    CkuvVariant previous = r->Value;
    if (storeValue(*r, value))
        post(*r, merge);
    return previous;
}

CkuvVariant CkuvMemoryDataStorage::updateValue(const std::string &name, const CkuvVariant &value, bool merge)
{
    const unsigned int id = ID(name);
    return id ? updateValue(id, value, merge) : CkuvVariant();
}

void CkuvMemoryDataStorage::updateField(unsigned int id, const std::string &field, const CkuvVariant &value,
                                        bool merge)
{
    // The value goes through updateValue, which compares, publishes and posts an event. The other
    // fields below are stored without an event.
    if (field == "Value") {
        updateValue(id, value, merge);
        return;
    }
    if (value.isNull() || !m_ids || id == 0)
        return;
    auto it = m_ids->find(id);
    if (it == m_ids->end())
        return;
    tagStorageData &r = it->second;
    // Handled before the test for deleted items, so that a state of 3 can also be taken back.
    // Publishing follows because going to or from 3 hides or shows the value.
    if (field == "Dirty") {
        r.Dirty = static_cast<unsigned char>(value.toUInt());
        publish(r);
        return;
    }
    // A deleted item takes no changes: marking it 2 below would bring it back and lose the pending
    // deletion.
    if (r.Dirty == 3)
        return;
    // The default and the limits are converted to the item's value type, like the value itself. A
    // field that is not in this chain returns before the state is touched, so the item is not
    // written to the mirror for nothing.
    if (field == "RW")
        r.RW = static_cast<unsigned char>(value.toUInt());
    else if (field == "CommSource")
        r.CommSource = static_cast<unsigned char>(value.toUInt());
    else if (field == "Block")
        r.Block = static_cast<unsigned char>(value.toUInt());
    else if (field == "DefValue")
        r.DefValue = toStoreValue(r.ValueT, value);
    else if (field == "Max")
        r.Max = toStoreValue(r.ValueT, value);
    else if (field == "Min")
        r.Min = toStoreValue(r.ValueT, value);
    else
        return;
    // An item inserted since the last cycle stays an insert: the mirror gets
    // the whole row, change included.
    if (r.Dirty != 1)
        r.Dirty = 2;
}

void CkuvMemoryDataStorage::updateField(const std::string &name, const std::string &field, const CkuvVariant &value,
                                        bool merge)
{
    const unsigned int id = ID(name);
    if (id)
        updateField(id, field, value, merge);
}

// Takes over the fields of a record for an item that exists; it inserts none. The name is not
// taken, so the name index stays right without an update here.
void CkuvMemoryDataStorage::updateData(const tagStorageData &data, bool merge)
{
    Item *r = present(data.ID);
    if (!r)
        return;
    // Set even when all fields are equal, so each call offers the item to the next sync cycle.
    if (r->Dirty != 1)
        r->Dirty = 2;
    r->CommSource = data.CommSource;
    r->DBSource = data.DBSource;
    r->RW = data.RW;
    r->Block = data.Block;
    // The type has to be set before the conversions, which all read it: a record that changes the
    // type from 3 to 8 gets its value and limits as doubles.
    r->ValueT = data.ValueT;
    CkuvVariant converted = toStoreValue(r->ValueT, data.Value);
    r->DefValue = toStoreValue(r->ValueT, data.DefValue);
    r->Max = toStoreValue(r->ValueT, data.Max);
    r->Min = toStoreValue(r->ValueT, data.Min);
    // The other fields reach the mirror only. Readers of the slots and the sensor are concerned
    // only when the value itself differs.
    if (!r->Value.cmp(converted)) {
        r->Value = converted;
        publish(*r);
        post(*r, merge);
    }
}

void CkuvMemoryDataStorage::updateValueList(const IdList &ids, const ValueList &values, bool merge)
{
    // Lists of different length cannot be matched up, so the whole call is dropped and not just
    // the surplus.
    if (values.empty() || values.size() != ids.size())
        return;
    // All values are stored first, then the changes are posted together: a
    // datagram's values reach the displays as one batch.
    std::vector<Item *> changed;
    changed.reserve(ids.size());
    // An unknown or deleted id is passed over and does not stop the rest.
    for (size_t i = 0; i < ids.size(); ++i) {
        Item *r = present(ids[i]);
        if (r && storeValue(*r, values[i]))
            changed.push_back(r);
    }
    // Each event takes the value as it stands now. With ids 7, 7 and values 1, 2, both differing
    // from what was held, the item is in the list twice and both events carry 2. The pointers hold
    // because nothing is inserted or erased in between.
    for (Item *r : changed)
        post(*r, merge);
}

void CkuvMemoryDataStorage::updateFieldList(const IdList &ids, const std::string &field, const ValueList &values,
                                            bool merge)
{
    if (values.empty() || values.size() != ids.size())
        return;
    // Items are handled one by one, so with the field Value each change is posted before the next
    // is stored, unlike in updateValueList by id.
    for (size_t i = 0; i < ids.size(); ++i)
        updateField(ids[i], field, values[i], merge);
}

void CkuvMemoryDataStorage::updateValueList(const NameList &names, const ValueList &values, bool merge)
{
    if (values.empty() || values.size() != names.size())
        return;
    // Each name is looked up, stored and posted on its own; an unknown one is skipped by
    // updateValue.
    for (size_t i = 0; i < names.size(); ++i)
        updateValue(names[i], values[i], merge);
}

void CkuvMemoryDataStorage::updateFieldList(const NameList &names, const std::string &field,
                                            const ValueList &values, bool merge)
{
    if (values.empty() || values.size() != names.size())
        return;
    for (size_t i = 0; i < names.size(); ++i)
        updateField(names[i], field, values[i], merge);
}

void CkuvMemoryDataStorage::updateDataList(const DataList &datas, bool merge)
{
    for (const tagStorageData &d : datas)
        updateData(d, merge);
}

// Puts the default value over the value of each item in use and marks it for the mirror, also when
// the two were equal. The slots get the new values; no event is queued.
void CkuvMemoryDataStorage::reset()
{
    if (!m_ids)
        return;
    for (auto &entry : *m_ids) {
        tagStorageData &r = entry.second;
        // Deleted items stay deleted; inserted ones still travel as insertions.
        if (r.Dirty == 3)
            continue;
        r.Value = r.DefValue;
        publish(r);
        if (r.Dirty != 1)
            r.Dirty = 2;
    }
}

// Selections

CkuvAbstractDataStorage::IdList CkuvMemoryDataStorage::validID(unsigned int low, unsigned int high) const
{
    // Selects the half-open range from low to high: 5 and 8 give 5, 6 and 7. A low that is not
    // below high gives nothing. The ids come in the order of the index.
    IdList ids;
    if (m_ids)
        for (const auto &entry : *m_ids)
            if (entry.second.Dirty != 3 && entry.first >= low && entry.first < high)
                ids.push_back(entry.first);
    return ids;
}

CkuvAbstractDataStorage::IdList CkuvMemoryDataStorage::validID(unsigned int value, Operator op) const
{
    IdList ids;
    // Equal hands back the id without looking it up. The callers look up each id themselves, so an
    // unknown one is ignored by a deletion and gives one null value or empty record in a query,
    // where the other operators would give an empty list.
    if (op == Equal)
        ids.push_back(value);
    else if (validOperator(op) && m_ids)
        for (const auto &entry : *m_ids)
            if (entry.second.Dirty != 3 && compare(entry.first, value, op))
                ids.push_back(entry.first);
    return ids;
}

CkuvAbstractDataStorage::IdList CkuvMemoryDataStorage::validIDByBlock(unsigned int value, Operator op) const
{
    IdList ids;
    if (validOperator(op) && m_ids)
        for (const auto &entry : *m_ids)
            if (entry.second.Dirty != 3 && compare(entry.second.Block, value, op))
                ids.push_back(entry.first);
    return ids;
}

// The one selection that does not leave out deleted items, because their state is what it
// compares. Its ids must be read from the index directly, as present() would hide them.
CkuvAbstractDataStorage::IdList CkuvMemoryDataStorage::validIDByDirty(unsigned int value, Operator op) const
{
    IdList ids;
    if (validOperator(op) && m_ids)
        for (const auto &entry : *m_ids)
            if (compare(entry.second.Dirty, value, op))
                ids.push_back(entry.first);
    return ids;
}

// Mirror

CkuvMutex *CkuvMemoryDataStorage::mutex()
{
    return &m_mutex;
}

// Asks the mirror whether its table exists. The timer and the destructor hand over changes only
// then; until that time the items simply keep their marks.
bool CkuvMemoryDataStorage::hasLocalDB() const
{
    return m_memoryDB->hasMemoryDBTable();
}

// Writes the list in m_held, which must be set and must hold the current items before the call.
bool CkuvMemoryDataStorage::createLocalDB()
{
    // One transaction: a failed rebuild leaves the previous table in place.
    // A failure is reported by the mirror, with its file and the reason.
    return m_memoryDB->rebuild(*m_held);
}

bool CkuvMemoryDataStorage::loadLocalDB()
{
    DataList rows = m_memoryDB->loadMemoryDB();
    // With no items yet, the mirror's rows become the items. This also makes the indexes when
    // there are no rows, so the storage then counts as loaded.
    if (!m_ids) {
        m_held = std::make_shared<const DataList>(std::move(rows));
        fillIndexes(*m_held);
        return true;
    }
    // With a dictionary loaded, only the values are taken from the mirror; names, defaults and
    // limits stay the dictionary's. Rows for ids it does not have are passed over.
    for (const tagStorageData &row : rows) {
        auto it = m_ids->find(row.ID);
        if (it != m_ids->end()) {
            // Converted anew, because the dictionary may give the item another type than it had
            // when the row was written.
            it->second.Value = toStoreValue(it->second.ValueT, row.Value);
            publish(it->second);
        }
    }
    // With 100 items loaded and 98 rows in the mirror, the table is rebuilt with all 100.
    if (rows.size() != m_ids->size()) {
        // The mirror does not hold the loaded item set: write the items as
        // they now stand (dictionary items with their restored values).
        auto held = std::make_shared<DataList>();
        held->reserve(m_ids->size());
        for (const auto &entry : *m_ids)
            held->push_back(entry.second);
        // The held list is shared and const, and the mirror may have been given it too, so a new
        // list takes its place instead of a change to the old one.
        m_held = std::move(held);
        createLocalDB();
    } else {
        m_held = std::make_shared<const DataList>(std::move(rows));
    }
    return true;
}

// Sorts the marked items into three blocks, offers each block to the mirror and settles the marks
// of those it takes. Items with state 0 match no case and are left out.
void CkuvMemoryDataStorage::syncToMemoryDB()
{
    // Held from the copying to the clearing of the marks. If a writer could change an item in
    // between, its new mark would be cleared with the old one and the change would never reach the
    // mirror.
    CkuvMutexLocker<CkuvMutex> locker(&m_mutex);
    if (!m_ids)
        return;
    tagDBBlock updates, inserts, deletes;
    updates.operation = tagDBBlock::Update;
    inserts.operation = tagDBBlock::Insert;
    deletes.operation = tagDBBlock::Delete;
    for (const auto &entry : *m_ids) {
        switch (entry.second.Dirty) {
        case 1:
            inserts.items.push_back(entry.second);
            break;
        case 2:
            updates.items.push_back(entry.second);
            break;
        case 3:
            // The id is enough for a deletion, so the rest of the record is left at its defaults.
            deletes.items.emplace_back();
            deletes.items.back().ID = entry.first;
            break;
        }
    }
    // A block the mirror does not take leaves its items marked, so the next
    // cycle offers them again.
    for (tagDBBlock *block : {&updates, &inserts}) {
        if (block->items.empty() || !m_memoryDB->push(*block))
            continue;
        for (const tagStorageData &r : block->items)
            (*m_ids)[r.ID].Dirty = 0;
    }
    if (!deletes.items.empty() && m_memoryDB->push(deletes)) {
        // Only now do the deleted records leave the index. Had they gone before the mirror
        // accepted the block, a refused deletion would be forgotten and the row would stay.
        for (const tagStorageData &r : deletes.items) {
            auto it = m_ids->find(r.ID);
            auto name = m_names->find(it->second.NameID);
            // The name may belong to another item that had it first; that item's entry must stay.
            // The name is read from the record, so the record is erased last.
            if (name != m_names->end() && name->second == r.ID)
                m_names->erase(name);
            m_ids->erase(it);
        }
    }
}

// Hands over the changes since the last tick. Without a table there is nothing to keep in step,
// and the marks wait.
void CkuvMemoryDataStorage::timerEvent(CkuvTimerEvent *)
{
    if (hasLocalDB())
        syncToMemoryDB();
}

// Dictionary

void CkuvMemoryDataStorage::readConfigFile(const std::string &path, bool restore)
{
    // Loads a dictionary and then settles it with the mirror. When no table exists, or restore is
    // false and there are items, the mirror is rebuilt from the held list. When a table exists and
    // restore is true, its values are put over the loaded items.
    bool loaded = false;
    if (endsWith(path, ".json"))
        loaded = readJsonFile(path);
    else if (endsWith(path, ".db"))
        loaded = readDBFile(path);
    else
        kuvDebug("CkuvMemoryDataStorage::readConfigFile: %s: neither a .json nor a .db dictionary; nothing is read",
                 path.c_str());
    // Keeps the path of the dictionary that failed, and is empty after a success. If there are no
    // items at all, a failure does not end the call: an existing mirror then supplies them, even
    // with restore false.
    m_configFailure = loaded ? std::string() : path;
    // A failed reload keeps both the items and the mirror as they are.
    if (!loaded && m_ids)
        return;
    // The rebuild goes to the mirror's queue, ahead of every change handed
    // over after it: start-up does not wait for the file.
    if (!hasLocalDB() || (!restore && m_ids))
        m_memoryDB->rebuildLater(m_held);
    else
        loadLocalDB();
}

bool CkuvMemoryDataStorage::readJsonFile(const std::string &path)
{
    CkuvParseDBJson parser;
    DataList records = parser.Parse(path);
    // A refused or empty dictionary changes nothing.
    if (parser.failed())
        return false;
    // Told apart from a failed parse: the text was readable but held nothing to load, and taking
    // it would empty the storage.
    if (records.empty()) {
        kuvDebug("CkuvParseDBJson::Parse: %s: the dictionary has no usable entry; nothing is loaded", path.c_str());
        return false;
    }
    // The list is held first and the indexes are filled from it, so both show the same records
    // when the mirror is given the list.
    m_held = std::make_shared<const DataList>(std::move(records));
    fillIndexes(*m_held);
    return true;
}

bool CkuvMemoryDataStorage::readDBFile(const std::string &path)
{
    // Only this exact name is refused; the comparison is one of text, not of files.
    if (path == "kuvmem.db") {
        kuvDebug("CkuvMemoryDataStorage::readDBFile: %s: the mirror is not a dictionary", path.c_str());
        return false;
    }
    // The gate looks at the file first (a regular file within the size: a
    // pipe or device is refused without blocking) and keeps it open, so that
    // a file put in its place while sqlite reads is told apart afterwards.
    std::string why;
    // The descriptor is not used for reading: it keeps hold of the file that was checked, to be
    // compared with the path after sqlite has finished.
    const int fd = CkuvFileGate::openFile(path, CkuvParseDBJson::MaxFileBytes, nullptr, &why);
    if (fd < 0) {
        kuvDebug("CkuvMemoryDataStorage::readDBFile: %s: %s", path.c_str(), why.c_str());
        return false;
    }
    // Closes the descriptor on every way out. It has to stay open past db.close(), since on POSIX
    // systems closing any descriptor of a file drops the locks the process holds on it.
    struct DescriptorCloser {
        int fd;
        ~DescriptorCloser() { ::close(fd); }
    } closer{fd};
    // Read through sqlite by name, read-only: it takes the file's lock and
    // reads the log of a database in write-ahead mode, and one transaction
    // gives one commit's rows, whoever writes meanwhile.
    CkuvSqliteDB db;
    if (db.open(path, SQLITE_OPEN_READONLY) != SQLITE_OK) {
        kuvDebug("CkuvMemoryDataStorage::readDBFile: %s: %s", path.c_str(), sqlite3_errstr(db.m_result));
        return false;
    }
    // Begun before the size is asked, so that the size and the rows belong to the same state of
    // the database.
    if (!db.exec("BEGIN")) {
        kuvDebug("CkuvMemoryDataStorage::readDBFile: %s: %s", path.c_str(), sqlite3_errmsg(db.m_db));
        return false;
    }
    // With its log a database may hold more than its file: the size is
    // checked again, as the transaction sees it.
    const CkuvSqliteQueryResult pages = db.query("PRAGMA page_count");
    const CkuvSqliteQueryResult pageSize = db.query("PRAGMA page_size");
    if (!pages || pages->isEmpty() || !pageSize || pageSize->isEmpty()) {
        // The statement is finalized by now, which clears the connection's
        // message: the code kept from the step names the cause.
        kuvDebug("CkuvMemoryDataStorage::readDBFile: %s: %s", path.c_str(),
                 db.m_result != SQLITE_OK ? sqlite3_errstr(db.m_result) : "the page count cannot be read");
        return false;
    }
    // Pages times page size, for example 1000 * 4096 = 4096000 bytes. It is worked out in long
    // long because the product may exceed an int.
    const long long bytes = pages->first().toValue<long long>(0) * pageSize->first().toValue<long long>(0);
    if (bytes > CkuvParseDBJson::MaxFileBytes) {
        kuvDebug("CkuvMemoryDataStorage::readDBFile: %s: larger than %d bytes with its log", path.c_str(),
                 int(CkuvParseDBJson::MaxFileBytes));
        return false;
    }
    DataList records;
    CkuvSqliteDBLocker locker(db);
    // When the statement cannot be prepared, rc takes the error code. The loop is then not
    // entered, and the test after it refuses the file.
    int rc = db.prepare("SELECT * FROM kuv") ? SQLITE_OK : db.m_result;
    CkuvSqliteStatementFinalizer finalizer(&db);
    sqlite3_stmt *stmt = db.m_stmt;
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        // Leaves the loop at the end of the table or on an error, with rc telling which; only
        // SQLITE_DONE counts as success below.
        if ((rc = sqlite3_step(stmt)) != SQLITE_ROW)
            break;
        tagStorageData r;
        // A row that cannot be read is skipped. rc is still SQLITE_ROW, so the loop goes on with
        // the next one.
        if (!kuvReadStorageRow(stmt, true, r))
            continue;
        if (r.ID != 0)
            records.push_back(std::move(r));
    }
    // The statement is finalized before the connection closes, because sqlite refuses to close one
    // that still has statements.
    db.finalizeStatement();
    db.close();
    // A table that cannot be read to its end is refused as a whole.
    if (rc != SQLITE_DONE) {
        if (rc != SQLITE_OK)
            kuvDebug("CkuvMemoryDataStorage::readDBFile: %s: %s", path.c_str(), sqlite3_errstr(rc));
        return false;
    }
    // Tested after the last read, so a file swapped in at any time during the reading is noticed.
    // Nothing has been stored yet, so refusing leaves the present items alone.
    if (!kuv_still_named_by(fd, path.c_str())) {
        kuvDebug("CkuvMemoryDataStorage::readDBFile: %s: replaced while it was read; nothing is loaded", path.c_str());
        return false;
    }
    if (records.empty()) {
        kuvDebug("CkuvMemoryDataStorage::readDBFile: %s: the table \"kuv\" has no usable row; nothing is loaded",
                 path.c_str());
        return false;
    }
    // The mirror is rebuilt from the held list, so it takes these rows.
    m_held = std::make_shared<const DataList>(std::move(records));
    // The first change to the storage in this method: each check above returns before it, so a
    // refused file leaves items, slots and held list untouched.
    fillIndexes(*m_held);
    return true;
}

} // namespace Zarvik
