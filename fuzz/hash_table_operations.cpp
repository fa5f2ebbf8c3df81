// A random sequence of operations on the hashed containers (a set of
// integers and a map from strings to integers), checked after every step
// against std::set and std::map and against the engine's own invariants (no
// more elements than buckets, chain lengths adding up to the size). Before an
// operation that takes memory the input may arm a failure of one of its
// allocation requests; the container must then give the documented result
// (insert: end() and false, contents unchanged; resize: 0, unchanged; copies:
// empty).
#include "FuzzSupport.h"

#include "ZEQKelHashMap.h"
#include "ZEQKelString.h"

#include <map>
#include <new>
#include <set>
#include <string>

namespace
{

using zeqkel_fuzz::FuzzInput;
using zeqkel_fuzz::InjectedFailure;

// Keys run from -400 to 211 for n below 48, so negative ones are used too. Entry ignores its
// second argument, as a set has no mapped value.
struct IntSet
{
    using Table = ZEQKelHashSet<int>;
    using Model = std::set<int>;
    static int Key(unsigned int n) { return static_cast<int>(n * 13) - 400; }
    static int Entry(unsigned int n, unsigned int) { return Key(n); }
    static int Plain(int entry) { return entry; }
    static int ModelKey(unsigned int n) { return Key(n); }
    static int ModelKeyOf(int entry) { return entry; }
};

// Plain and ModelKeyOf turn the engine's strings into std::string, so that the contents can be
// compared with a std::map in whatever order the table yields them.
struct StringMap
{
    using Table = ZEQKelHashMap<ZEQKelString, int>;
    using Model = std::map<std::string, int>;
    static ZEQKelString Key(unsigned int n) { return ZEQKelString(("name " + std::to_string(n)).c_str()); }
    static std::pair<const ZEQKelString, int> Entry(unsigned int n, unsigned int value)
    {
        return {Key(n), static_cast<int>(value)};
    }
    static std::pair<std::string, int> Plain(const std::pair<const ZEQKelString, int>& entry)
    {
        return {entry.first.c_str(), entry.second};
    }
    static std::string ModelKey(unsigned int n) { return Key(n).c_str(); }
    static std::string ModelKeyOf(const std::pair<const ZEQKelString, int>& entry) { return entry.first.c_str(); }
};

template <typename Kind> class Driver
{
    using Table = typename Kind::Table;
    using Model = typename Kind::Model;

public:
    explicit Driver(FuzzInput& input) : mInput(input) {}

    void Run()
    {
        for (int step = 0; step < 200 && !mInput.Empty(); ++step)
        {
            Step(mInput.Below(11));
            Check(mTable, mModel);
            Check(mOther, mOtherModel);
        }
    }

private:
    // Choices 5, 6 and 7 fail the first, second or third request, so that an operation can break
    // off with part of its memory already obtained.
    long FailureChoice()
    {
        const unsigned int choice = mInput.Below(8);
        return choice < 5 ? 0 : static_cast<long>(choice - 4);
    }

    static void Check(const Table& table, const Model& model)
    {
        FUZZ_CHECK(table.size() == model.size());
        FUZZ_CHECK((table.empty() != 0) == model.empty());
        FUZZ_CHECK(table.size() <= table.bucket_count() || table.size() == 0);
        unsigned int chained = 0;
        for (unsigned int i = 0; i < table.bucket_count(); ++i)
            chained += table.elems_in_bucket(i);
        FUZZ_CHECK(chained == table.size());
        // The index one past the last bucket must be answered with 0.
        FUZZ_CHECK(table.elems_in_bucket(table.bucket_count()) == 0);
        Model seen;
        unsigned int walked = 0;
        // Steps are counted besides filling seen, because an element visited twice would vanish in
        // the set or map.
        for (auto position = table.begin(); position != table.end(); ++position, ++walked)
            seen.insert(Kind::Plain(*position));
        FUZZ_CHECK(walked == model.size());
        FUZZ_CHECK(seen == model);
    }

    void Step(unsigned int operation)
    {
        // Drawn for every operation, even those that ignore it. It selects the key, and in case 9
        // it is the constructor's argument as well.
        const unsigned int n = mInput.Below(48);
        switch (operation)
        {
        case 0:
        case 1:
        {
            // Made before the failure is armed, so that building the entry can't use it up.
            const auto entry = Kind::Entry(n, mInput.Byte());
            InjectedFailure failure(FailureChoice());
            const auto result = mTable.insert(entry);
            failure.Disarm();
            if (failure.Fired())
            {
                FUZZ_CHECK(result.first == mTable.end() && !result.second);
                break;
            }
            // Inserting a key that is present changes nothing, and result.first points to the
            // element already there, whose mapped value may differ; hence only the key is
            // compared.
            const bool inserted = mModel.insert(Kind::Plain(entry)).second;
            FUZZ_CHECK(result.second == inserted);
            FUZZ_CHECK(Kind::ModelKeyOf(*result.first) == Kind::ModelKey(n));
            break;
        }
        case 2:
            FUZZ_CHECK(mTable.erase(Kind::Key(n)) == mModel.erase(Kind::ModelKey(n)));
            break;
        case 3:
        {
            auto position = mTable.find(Kind::Key(n));
            const bool present = mModel.count(Kind::ModelKey(n)) != 0;
            FUZZ_CHECK((position != mTable.end()) == present);
            FUZZ_CHECK(mTable.count(Kind::Key(n)) == (present ? 1u : 0u));
            if (position != mTable.end())
            {
                // Must come before the erase below, which ends the life of the element that
                // position refers to.
                mModel.erase(Kind::ModelKeyOf(*position));
                mTable.erase(typename Table::const_iterator(position));
            }
            break;
        }
        case 4:
        {
            const unsigned int wanted = mInput.Below(120);
            const unsigned int before = mTable.bucket_count();
            InjectedFailure failure(FailureChoice());
            const int done = mTable.resize(wanted);
            failure.Disarm();
            FUZZ_CHECK(done == (failure.Fired() ? 0 : 1));
            // resize must never lower the bucket count: asking for 10 on a table with 50 succeeds
            // and leaves at least 50.
            FUZZ_CHECK(mTable.bucket_count() >= before);
            if (done)
                FUZZ_CHECK(mTable.bucket_count() >= wanted);
            break;
        }
        case 5:
        {
            InjectedFailure failure(FailureChoice());
            const Table copy(mTable);
            failure.Disarm();
            Check(copy, failure.Fired() ? Model() : mModel);
            // The empty copy left by a failure equals the source only when the source is empty
            // too.
            FUZZ_CHECK((copy == mTable) == (!failure.Fired() || mModel.empty()));
            break;
        }
        case 6:
        {
            InjectedFailure failure(FailureChoice());
            mOther = mTable;
            failure.Disarm();
            // After a failure the target is empty; it does not keep its former contents.
            mOtherModel = failure.Fired() ? Model() : mModel;
            break;
        }
        case 7:
            // Run checks both tables afterwards, so each must hold exactly what the other had.
            mTable.swap(mOther);
            mModel.swap(mOtherModel);
            break;
        case 8:
            mTable.clear();
            mModel.clear();
            break;
        case 9:
        {
            // A table made while memory runs out has no buckets and is still usable.
            alignas(Table) unsigned char storage[sizeof(Table)];
            // Placement new lets the constructor run inside the failure's scope while the table
            // lives on beyond it; a local variable declared in that block would end with it.
            Table* fresh;
            {
                InjectedFailure failure(FailureChoice() ? 1 : 0);
                fresh = ::new (static_cast<void*>(storage)) Table(n);
                failure.Disarm();
            }
            // The failure is disarmed by now. The insert may succeed or not, but size and erase
            // must agree with what it reported.
            const bool inserted = fresh->insert(Kind::Entry(n, 1)).second;
            FUZZ_CHECK(fresh->size() == (inserted ? 1u : 0u));
            FUZZ_CHECK(fresh->erase(Kind::Key(n)) == (inserted ? 1u : 0u));
            // Nothing else destroys an object made by placement new; without this call the table's
            // memory would not be released.
            fresh->~Table();
            break;
        }
        default:
        {
            const Table& same = mTable;
            mTable = same;
            break;
        }
        }
    }

    FuzzInput& mInput;
    Table mTable, mOther;
    Model mModel, mOtherModel;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const long long liveBefore = detail::gAllocationSeam.live;
    {
        FuzzInput input(data, size);
        if (input.Byte() & 1)
            Driver<StringMap>(input).Run();
        else
            Driver<IntSet>(input).Run();
    }
    // Compared only after the inner block has destroyed the driver and both its tables, so memory
    // they failed to release shows as a higher count.
    FUZZ_CHECK(detail::gAllocationSeam.live == liveBefore);
    return 0;
}
