// A random sequence of operations on the fixed arrays of integers and of
// strings, checked after every step against a model of their storage (the
// elements in use at the front, default values behind them up to the
// capacity). Before an operation that takes storage the input may arm a
// failure of its request; the array must then report false (or a null copy)
// and stay as documented: unchanged when growing, empty when replaced.
#include "FuzzSupport.h"

#include "ZEQKel3DVector.h"
#include "ZEQKelString.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using zeqkel_fuzz::FuzzInput;
using zeqkel_fuzz::InjectedFailure;

// Make never yields 0, the default value, since 50 is not a multiple of 3; a stored value
// therefore can't be mistaken for an unused element.
struct IntElements
{
    using Array = ZEQKelArrayint;
    using Value = int;
    static Value Make(unsigned int n) { return static_cast<int>(n) * 3 - 50; }
    static bool Same(const Value& a, const Value& b) { return a == b; }
};

struct StringElements
{
    using Array = ZEQKelArrayZEQKelString;
    using Value = ZEQKelString;
    static Value Make(unsigned int n) { return ZEQKelString(("text " + std::to_string(n)).c_str()); }
    static bool Same(const Value& a, const Value& b) { return a == b; }
};

// Each operation is applied to the array and to its model; mOther is only the target of
// assignments from mArray.
template <typename Elements> class Driver
{
    using Array = typename Elements::Array;
    using Value = typename Elements::Value;

    // The length of storage is the capacity, so the elements behind size are modelled too; size
    // never exceeds it.
    struct Model
    {
        std::vector<Value> storage; // capacity elements
        int size = 0;
    };

public:
    explicit Driver(FuzzInput& input) : mInput(input) {}

    // Both arrays are checked after each step, although no step changes both: storage shared by
    // mistake after an assignment would show as a change in the other one.
    void Run()
    {
        for (int step = 0; step < 150 && !mInput.Empty(); ++step)
        {
            Step(mInput.Below(14));
            Check(mArray, mModel);
            Check(mOther, mOtherModel);
        }
    }

private:
    // Five choices in eight arm nothing (0); the others fail the first request (1).
    long FailureChoice() { return mInput.Below(8) < 5 ? 0 : 1; }
    Value AnyValue() { return Elements::Make(mInput.Below(64)); }
    // From -2 to 41, so that negative counts come up too.
    int AnyCount() { return static_cast<int>(mInput.Below(44)) - 2; }

    // The comparison runs over the whole capacity, so an old value left behind the elements in use
    // fails it. A null data pointer is accepted only at capacity 0.
    static void Check(Array& array, const Model& model)
    {
        FUZZ_CHECK(array.size() == model.size);
        FUZZ_CHECK(array.capacity() == static_cast<int>(model.storage.size()));
        const Value* data = array.DirectAccessArray();
        FUZZ_CHECK(data != nullptr || model.storage.empty());
        for (std::size_t i = 0; i < model.storage.size(); ++i)
            FUZZ_CHECK(Elements::Same(data[i], model.storage[i]));
    }

    static void Grow(Model& model, int capacity)
    {
        model.storage.resize(static_cast<std::size_t>(capacity), Value());
    }

    // In the steps that arm a failure, the operands are drawn first and the failure is disarmed
    // right after the call, so that it can hit only the operation being tested. Fired tells
    // whether a request really failed: an armed failure has no effect when the operation requests
    // nothing.
    void Step(unsigned int operation)
    {
        switch (operation)
        {
        case 0:
        case 1:
        {
            // A new value, or (1) an element of the array itself.
            const bool own = operation == 1 && mModel.size > 0;
            const int index = own ? static_cast<int>(mInput.Below(static_cast<unsigned int>(mModel.size))) : 0;
            // The value is copied before the push, because an array that grows may move the
            // element that mArray[index] refers to.
            const Value value = own ? mModel.storage[static_cast<std::size_t>(index)] : AnyValue();
            InjectedFailure failure(FailureChoice());
            const bool pushed = own ? mArray.push_back(mArray[index]) : mArray.push_back(value);
            failure.Disarm();
            FUZZ_CHECK(pushed == !failure.Fired());
            if (!pushed)
                break;
            const int capacity = static_cast<int>(mModel.storage.size());
            // A full array grows to 10 and then doubles: 0, 10, 20, 40. A capacity of 5, left by
            // ChangeCapacity, also goes to 10.
            if (mModel.size == capacity)
                Grow(mModel, capacity < 10 ? 10 : 2 * capacity);
            mModel.storage[static_cast<std::size_t>(mModel.size++)] = value;
            break;
        }
        case 2:
        {
            const int i = static_cast<int>(mInput.Below(64)) - 2;
            const Value value = AnyValue();
            InjectedFailure failure(FailureChoice());
            const bool set = mArray.SetAtIndex(i, value);
            failure.Disarm();
            FUZZ_CHECK(set == (i >= 0 && !failure.Fired()));
            if (!set)
                break;
            const int capacity = static_cast<int>(mModel.storage.size());
            // Writing directly behind the last element grows as push_back does, any other index to
            // just i + 1: at size and capacity 10, index 10 gives 20 and index 15 gives 16.
            if (i >= capacity)
                Grow(mModel, i == mModel.size ? (capacity < 10 ? 10 : 2 * capacity) : i + 1);
            mModel.storage[static_cast<std::size_t>(i)] = value;
            mModel.size = std::max(mModel.size, i + 1);
            break;
        }
        case 3:
        {
            const int i = static_cast<int>(mInput.Below(48)) - 2;
            // AnyValue stops at Make(63), so Make(999) is no value drawn for the array and shows
            // that a refused read leaves out alone.
            Value out = Elements::Make(999);
            const bool got = mArray.GetAtIndex(i, out);
            FUZZ_CHECK(got == (i >= 0 && i < mModel.size));
            FUZZ_CHECK(Elements::Same(out, got ? mModel.storage[static_cast<std::size_t>(i)] : Elements::Make(999)));
            break;
        }
        case 4:
        {
            const int n = AnyCount();
            InjectedFailure failure(FailureChoice());
            const bool changed = mArray.ChangeCapacity(n);
            failure.Disarm();
            // Zero must succeed and a negative count must be refused, whether or not a failure is
            // armed.
            FUZZ_CHECK(changed == (n == 0 || (n > 0 && !failure.Fired())));
            if (!changed)
                break;
            // Shrinking cuts elements off: size 8 with n = 5 leaves both size and capacity at 5.
            mModel.size = std::min(mModel.size, n);
            std::vector<Value> fresh(static_cast<std::size_t>(n), Value());
            std::copy(mModel.storage.begin(), mModel.storage.begin() + mModel.size, fresh.begin());
            mModel.storage.swap(fresh);
            break;
        }
        case 5:
        {
            const int n = std::max(AnyCount(), 0);
            const bool same = n == static_cast<int>(mModel.storage.size());
            InjectedFailure failure(FailureChoice());
            const bool prepared = mArray.Prepare(n);
            failure.Disarm();
            FUZZ_CHECK(prepared == (same || n == 0 || !failure.Fired()));
            if (same)
                break; // kept as it is
            // A different capacity drops the contents, even when the new storage can't be had; the
            // capacity is then 0.
            mModel.size = 0;
            mModel.storage.assign(prepared ? static_cast<std::size_t>(n) : 0, Value());
            break;
        }
        case 6:
        {
            const int n = std::max(AnyCount(), 0);
            const bool same = n == static_cast<int>(mModel.storage.size());
            InjectedFailure failure(FailureChoice());
            const bool initialized = mArray.Initialize(n, nullptr);
            failure.Disarm();
            FUZZ_CHECK(initialized == (same || n == 0 || !failure.Fired()));
            // At an unchanged capacity the stored values survive, and all of them count as in use
            // afterwards: capacity 10 with size 3 becomes size 10.
            if (!same)
                mModel.storage.assign(initialized ? static_cast<std::size_t>(n) : 0, Value());
            mModel.size = initialized ? n : 0;
            break;
        }
        case 7:
        {
            // Storage of the caller's, handed over (unless it holds no element).
            const int n = static_cast<int>(mInput.Below(12));
            Value* storage = new Value[static_cast<std::size_t>(n)];
            FUZZ_CHECK(storage != nullptr);
            std::vector<Value> values;
            for (int i = 0; i < n; ++i)
            {
                storage[i] = AnyValue();
                values.push_back(storage[i]);
            }
            // For n above 0 the array owns the block from here on, so this step must not free it.
            FUZZ_CHECK(mArray.Initialize(n, storage));
            if (n == 0)
                delete[] storage; // an empty block is not taken: it stays the caller's
            mModel.storage = values;
            mModel.size = n;
            break;
        }
        case 8:
            mArray.Kill();
            mModel = Model();
            break;
        case 9:
        {
            InjectedFailure failure(FailureChoice());
            // The copy's capacity is the source's size, not its capacity: 3 elements in a capacity
            // of 10 are copied into storage for 3.
            Array copy(mArray);
            failure.Disarm();
            if (failure.Fired())
                Check(copy, Model());
            else
            {
                Model expected;
                expected.storage.assign(mModel.storage.begin(), mModel.storage.begin() + mModel.size);
                expected.size = mModel.size;
                Check(copy, expected);
            }
            break;
        }
        case 10:
        {
            const bool same = mOtherModel.storage.size() == static_cast<std::size_t>(mModel.size);
            InjectedFailure failure(FailureChoice());
            mOther = mArray;
            failure.Disarm();
            if (failure.Fired())
            {
                // A failed assignment loses the target's old contents as well.
                mOtherModel = Model();
                break;
            }
            // When the target's capacity already equals the source's size, no refill is needed, as
            // the copy below overwrites every element.
            if (!same)
                mOtherModel.storage.assign(static_cast<std::size_t>(mModel.size), Value());
            std::copy(mModel.storage.begin(), mModel.storage.begin() + mModel.size, mOtherModel.storage.begin());
            mOtherModel.size = mModel.size;
            break;
        }
        case 11:
        {
            Value* copy = nullptr;
            InjectedFailure failure(FailureChoice());
            mArray.CopyArray(copy);
            failure.Disarm();
            // Only a failed request gives null: an empty array must still hand out a block, which
            // the caller frees.
            FUZZ_CHECK((copy == nullptr) == failure.Fired());
            for (int i = 0; copy && i < mModel.size; ++i)
                FUZZ_CHECK(Elements::Same(copy[i], mModel.storage[static_cast<std::size_t>(i)]));
            delete[] copy;
            break;
        }
        case 12:
            // An empty array has no valid index, so the step does nothing then.
            if (mModel.size > 0)
            {
                const int i = static_cast<int>(mInput.Below(static_cast<unsigned int>(mModel.size)));
                const Value value = AnyValue();
                mArray[i] = value;
                mModel.storage[static_cast<std::size_t>(i)] = value;
            }
            break;
        default:
        {
            const Array& same = mArray;
            mArray = same; // self-assignment keeps the array
            break;
        }
        }
    }

    FuzzInput& mInput;
    Array mArray, mOther;
    Model mModel, mOtherModel;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const long long liveBefore = detail::gAllocationSeam.live;
    {
        FuzzInput input(data, size);
        if (input.Byte() & 1)
            Driver<StringElements>(input).Run();
        else
            Driver<IntElements>(input).Run();
    }
    // The inner block has ended by now, so the driver and its arrays are gone. The count is
    // compared with its starting value, as other allocations may have been live before.
    FUZZ_CHECK(detail::gAllocationSeam.live == liveBefore);
    return 0;
}
