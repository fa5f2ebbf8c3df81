// A random sequence of operations on the pointer vector and on the typed
// vector (of std::string, whose elements own memory, so that a lost or doubled
// destruction shows), checked after every step against std::vector. Before an
// operation the input may arm a failure of one of its allocation requests;
// the operation must then give its documented failure result and leave the
// vector as documented (unchanged for growth, empty for replacement).
#include "FuzzSupport.h"

#include "ZEQKelVector.h"

#include <cstdint>
#include <string>
#include <vector>

namespace
{

using zeqkel_fuzz::FuzzInput;
using zeqkel_fuzz::InjectedFailure;

// Element values of the two vector kinds, made from a small number.
struct PointerValues
{
    using Vector = ZEQKelPVoidVector;
    using Value = void*;
    // The numbers 0 to 63 give the distinct addresses 8 to 512, so no value is null. They are
    // compared but not dereferenced.
    static Value Make(unsigned int n) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(n) * 8 + 8); }
};

struct TextValues
{
    using Vector = ZEQKelVector<std::string>;
    using Value = std::string;
    // Long enough to live on the heap.
    static Value Make(unsigned int n) { return "element number " + std::to_string(n) + " of the typed vector"; }
};

// Runs one sequence of operations on two vectors of the same kind, each with a std::vector as its
// model. Values supplies the vector type, the element type and Make, so pointers and strings go
// through the same steps.
template <typename Values> class Driver
{
    using Vector = typename Values::Vector;
    using Value = typename Values::Value;

public:
    explicit Driver(FuzzInput& input) : mInput(input) {}

    void Run()
    {
        for (int step = 0; step < 200 && !mInput.Empty(); ++step)
        {
            const unsigned int operation = mInput.Below(16);
            // The vector is picked once, and its model with the same number, so that the pair
            // given to Step belongs together.
            const unsigned int which = mInput.Below(2); // the first or the second vector
            Vector& v = which ? mSecond : mFirst;
            std::vector<Value>& model = which ? mSecondModel : mFirstModel;
            Step(operation, v, model);
            // Both pairs are checked whichever was picked: assignment and swap touch the other
            // vector, and a copy that still shared storage would show there.
            Check(mFirst, mFirstModel);
            Check(mSecond, mSecondModel);
        }
    }

private:
    Value AnyValue() { return Values::Make(mInput.Below(64)); }
    // The result may equal the size, which is a valid place to insert but not an element. Cases
    // that need an element test for an empty model and use Below(size) instead.
    unsigned int Index(const std::vector<Value>& model) { return mInput.Below(static_cast<unsigned int>(model.size()) + 1); }
    // 0: no failure; else the request to fail (1st to 3rd of the operation).
    long FailureChoice()
    {
        // Choices 5, 6 and 7 become 1, 2 and 3, the lower five become 0, so three operations in
        // eight on average run with a failure armed.
        const unsigned int choice = mInput.Below(8);
        return choice < 5 ? 0 : static_cast<long>(choice - 4);
    }

    static void Check(const Vector& v, const std::vector<Value>& model)
    {
        FUZZ_CHECK(v.size() == model.size());
        // Capacity has just a lower bound here, so the growth policy can change without touching
        // this check.
        FUZZ_CHECK(v.capacity() >= v.size());
        FUZZ_CHECK((v.empty() != 0) == model.empty());
        for (std::size_t i = 0; i < model.size(); ++i)
            FUZZ_CHECK(v.begin()[i] == model[i]);
    }

    void Step(unsigned int operation, Vector& v, std::vector<Value>& model)
    {
        switch (operation)
        {
        case 0:
        {
            // The value is made before the failure is armed, so that the vector's operation alone
            // runs under it.
            const Value value = AnyValue();
            InjectedFailure failure(FailureChoice());
            const int done = v.push_back(value);
            failure.Disarm();
            // With spare capacity there may be no request to fail. The failure then stays unfired,
            // and the call must report success.
            FUZZ_CHECK(done == (failure.Fired() ? 0 : 1));
            if (done)
                model.push_back(value);
            break;
        }
        case 1:
            if (!model.empty())
            {
                // An element of the vector itself, whose storage may move.
                const unsigned int i = mInput.Below(static_cast<unsigned int>(model.size()));
                InjectedFailure failure(FailureChoice());
                // The argument refers into the vector's own storage. With i = 2 the new last
                // element must equal element 2 even if growth gives up the block the argument lies
                // in.
                const int done = v.push_back(v.begin()[i]);
                failure.Disarm();
                FUZZ_CHECK(done == (failure.Fired() ? 0 : 1));
                if (done)
                    model.push_back(model[i]);
            }
            break;
        case 2:
            if (!model.empty())
            {
                v.pop_back();
                model.pop_back();
            }
            break;
        case 3:
        {
            const unsigned int at = Index(model);
            const Value value = AnyValue();
            InjectedFailure failure(FailureChoice());
            auto* result = v.insert(v.begin() + at, value);
            failure.Disarm();
            // The two results cannot be confused: a successful insertion at the end returns the
            // new last element, one before end().
            if (failure.Fired())
                FUZZ_CHECK(result == v.end());
            else
            {
                // The position is computed afresh from begin(), because growth may have moved the
                // storage and left the one passed in invalid.
                FUZZ_CHECK(result == v.begin() + at);
                model.insert(model.begin() + at, value);
            }
            break;
        }
        case 4:
        {
            const unsigned int at = Index(model);
            const unsigned int n = mInput.Below(24);
            const Value value = AnyValue();
            InjectedFailure failure(FailureChoice());
            auto* result = v.insert(v.begin() + at, n, value);
            failure.Disarm();
            if (failure.Fired())
                FUZZ_CHECK(result == v.end());
            else if (n > 0)
            {
                // The result stands on the last inserted copy, where std::vector would return the
                // first: at = 2 and n = 3 give index 4. With n = 0 the subtraction would wrap, so
                // that case is kept out and the model stays as it is.
                FUZZ_CHECK(result == v.begin() + at + (n - 1));
                model.insert(model.begin() + at, n, value);
            }
            break;
        }
        case 5:
        {
            const unsigned int at = Index(model);
            std::vector<Value> range(mInput.Below(24));
            for (Value& value : range)
                value = AnyValue();
            InjectedFailure failure(FailureChoice());
            // The range is half open and may be empty; inserting nothing counts as success and
            // returns 1.
            const int done = v.insert(v.begin() + at, range.data(), range.data() + range.size());
            failure.Disarm();
            FUZZ_CHECK(done == (failure.Fired() ? 0 : 1));
            if (done)
                model.insert(model.begin() + at, range.begin(), range.end());
            break;
        }
        case 6:
            if (!model.empty())
            {
                const unsigned int at = mInput.Below(static_cast<unsigned int>(model.size()));
                // The two sides of the comparison may be evaluated in either order, so it holds
                // only if erase keeps the storage where it is.
                FUZZ_CHECK(v.erase(v.begin() + at) == v.begin() + at);
                model.erase(model.begin() + at);
            }
            break;
        case 7:
        {
            const unsigned int first = Index(model);
            // The end lies between first and the size: with 5 elements and first = 3, Below(3)
            // adds 0 to 2 and gives 3 to 5. An empty range removes nothing and returns first,
            // which may be end().
            const unsigned int last = first + mInput.Below(static_cast<unsigned int>(model.size()) - first + 1);
            FUZZ_CHECK(v.erase(v.begin() + first, v.begin() + last) == v.begin() + first);
            model.erase(model.begin() + first, model.begin() + last);
            break;
        }
        case 8:
        {
            const unsigned int n = mInput.Below(48);
            const Value value = AnyValue();
            InjectedFailure failure(FailureChoice());
            // The new size may be smaller, equal or larger. The value matters just for the
            // elements added.
            const int done = v.resize(n, value);
            failure.Disarm();
            FUZZ_CHECK(done == (failure.Fired() ? 0 : 1));
            if (done)
                model.resize(n, value);
            break;
        }
        case 9:
        {
            const unsigned int n = mInput.Below(64);
            InjectedFailure failure(FailureChoice());
            const int done = v.reserve(n);
            failure.Disarm();
            FUZZ_CHECK(done == (failure.Fired() ? 0 : 1));
            // Reserving changes no element, so the model is left alone. A request below the
            // present capacity succeeds too, hence the lower bound.
            if (done)
                FUZZ_CHECK(v.capacity() >= n);
            break;
        }
        case 10:
        {
            const unsigned int n = mInput.Below(24);
            const Value value = AnyValue();
            InjectedFailure failure(FailureChoice());
            const int done = v.assign(n, value);
            failure.Disarm();
            FUZZ_CHECK(done == (failure.Fired() ? 0 : 1));
            // Replacement differs from growth: a failure loses the old elements, so the model is
            // emptied instead of being left as it was.
            model.assign(done ? n : 0, value);
            // An empty vector could still hold its block; a capacity of 0 shows that the storage
            // has gone as well.
            if (!done)
                FUZZ_CHECK(v.capacity() == 0);
            break;
        }
        case 11:
        {
            std::vector<Value> range(mInput.Below(24));
            for (Value& value : range)
                value = AnyValue();
            InjectedFailure failure(FailureChoice());
            const int done = v.assign(range.data(), range.data() + range.size());
            failure.Disarm();
            FUZZ_CHECK(done == (failure.Fired() ? 0 : 1));
            model = done ? range : std::vector<Value>();
            break;
        }
        case 12:
        {
            // Copy construction; a failed copy is empty.
            InjectedFailure failure(FailureChoice());
            // The copy is checked and destroyed within this case, while Run checks afterwards that
            // the source kept its elements.
            const Vector copy(v);
            failure.Disarm();
            if (failure.Fired())
                Check(copy, std::vector<Value>());
            else
                Check(copy, model);
            break;
        }
        case 13:
        {
            // The other vector becomes a copy of this one; empty when the copy fails.
            Vector& other = &v == &mFirst ? mSecond : mFirst;
            // The model is chosen by the same test as the vector, so the pair matches. The target
            // is the vector not picked, so self-assignment does not occur here.
            std::vector<Value>& otherModel = &v == &mFirst ? mSecondModel : mFirstModel;
            InjectedFailure failure(FailureChoice());
            other = v;
            failure.Disarm();
            otherModel = failure.Fired() ? std::vector<Value>() : model;
            break;
        }
        case 14:
            // The members are swapped by name, whichever vector was picked. Contents move while
            // the objects stay, so mFirst still belongs to mFirstModel.
            mFirst.swap(mSecond);
            mFirstModel.swap(mSecondModel);
            break;
        default:
            v.clear();
            model.clear();
            break;
        }
    }

    FuzzInput& mInput;
    // These own their storage and die with the driver, which must happen before the live count is
    // compared.
    Vector mFirst, mSecond;
    std::vector<Value> mFirstModel, mSecondModel;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The count is compared with its value at the start of this input, not with zero, so blocks
    // that were live before do not matter.
    const long long liveBefore = detail::gAllocationSeam.live;
    {
        FuzzInput input(data, size);
        // The lowest bit of the first byte picks the element type, and the driver reads its steps
        // from the bytes after it.
        if (input.Byte() & 1)
            Driver<TextValues>(input).Run();
        else
            Driver<PointerValues>(input).Run();
    }
    FUZZ_CHECK(detail::gAllocationSeam.live == liveBefore);
    return 0;
}
