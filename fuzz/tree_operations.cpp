// A random sequence of operations on the red-black tree: a set of integers,
// a tree with repeated keys and a set of strings, checked after every step
// against std::set or std::multiset, with the tree's own structure check. Before
// an operation that takes memory the input may arm a failure of one of its
// allocation requests; the tree must then give the documented result (insert:
// end() and false, tree unchanged; copies: empty).
#include "FuzzSupport.h"

#include "ZEQKelRedBlackTree.h"
#include "ZEQKelString.h"

#include <iterator>
#include <new>
#include <set>
#include <string>

namespace
{

using zeqkel_fuzz::FuzzInput;
using zeqkel_fuzz::InjectedFailure;

// The final 0 lets equal keys stay side by side, which is why this tree is paired with
// std::multiset.
template <typename Key> using MultiTree = ZEQKelRedBlackTree<Key, Key, ZEQKelIdentity<Key>, ZEQKelLess<Key>, 0>;

// A key policy for Driver: Make turns a small number into a key, and Plain turns a key into text,
// so that one comparison in Driver serves both key types.
struct IntKeys
{
    using Key = int;
    // Numbers 0 to 63 become -32 to 31, few enough for repeated insertions and successful erasures
    // to be common.
    static Key Make(unsigned int n) { return static_cast<int>(n) - 32; }
    static std::string Plain(const Key& key) { return std::to_string(key); }
};

struct StringKeys
{
    using Key = ZEQKelString;
    // The factor is odd, so modulo 64 it maps the numbers 0 to 63 one to one while scattering
    // them: 1 becomes 47 and 2 becomes 30. The order is that of text, so "key 10" comes before
    // "key 9".
    static Key Make(unsigned int n) { return ZEQKelString(("key " + std::to_string(n * 7919 % 64)).c_str()); }
    static std::string Plain(const Key& key) { return key.c_str(); }
};

// Operations go to mTree; mOther changes through assignment and swap alone. Both are compared with
// their models after each step, so blocks wrongly shared by a copy show up when the other tree
// changes.
template <typename Keys, typename Tree, typename Model> class Driver
{
    using Key = typename Keys::Key;

public:
    explicit Driver(FuzzInput& input) : mInput(input) {}

    void Run()
    {
        for (int step = 0; step < 200 && !mInput.Empty(); ++step)
        {
            Step(mInput.Below(12));
            Check(mTree, mModel);
            Check(mOther, mOtherModel);
        }
    }

private:
    Key AnyKey() { return Keys::Make(mInput.Below(64)); }
    long FailureChoice()
    {
        // Choices 0 to 4 arm nothing; 5, 6 and 7 fail the first, second or third request. An
        // operation may make fewer requests than that, so callers ask Fired() instead of relying
        // on the choice.
        const unsigned int choice = mInput.Below(8);
        return choice < 5 ? 0 : static_cast<long>(choice - 4);
    }

    static void Check(const Tree& tree, const Model& model)
    {
        // The structure is checked before the walk, which relies on the links being sound.
        FUZZ_CHECK(tree.IsValid() == 1);
        FUZZ_CHECK(tree.size() == model.size());
        FUZZ_CHECK((tree.empty() != 0) == model.empty());
        auto position = tree.begin();
        for (const auto& key : model)
        {
            // The end must be ruled out before the position is dereferenced in the next check.
            FUZZ_CHECK(position != tree.end());
            FUZZ_CHECK(Keys::Plain(*position) == Keys::Plain(key));
            ++position;
        }
        FUZZ_CHECK(position == tree.end());
    }

    // The tree's position and the model's must stand on equal keys or both at the end.
    template <typename Position, typename ModelPosition>
    void SamePlace(const Tree& tree, Position position, const Model& model, ModelPosition expected)
    {
        // Once both are known to agree about the end, testing the model's position is enough to
        // make both dereferences valid.
        FUZZ_CHECK((position == tree.end()) == (expected == model.end()));
        if (expected != model.end())
            FUZZ_CHECK(Keys::Plain(*position) == Keys::Plain(*expected));
    }

    void Step(unsigned int operation)
    {
        switch (operation)
        {
        // Two of the twelve numbers lead to insertion, which helps the tree to grow.
        case 0:
        case 1:
        {
            // The key is made before the failure is armed, because a string key takes memory
            // itself and the failure is meant for the insertion.
            const Key key = AnyKey();
            InjectedFailure failure(FailureChoice());
            const auto result = mTree.insert(key);
            failure.Disarm();
            if (failure.Fired())
            {
                FUZZ_CHECK(result.first == mTree.end() && !result.second);
                break;
            }
            const std::size_t before = mModel.size();
            mModel.insert(key);
            // The change in the model's size serves both kinds: a repeated key leaves a set as it
            // was, so second must be false, while a multiset grows each time.
            FUZZ_CHECK(result.second == (mModel.size() != before));
            FUZZ_CHECK(Keys::Plain(*result.first) == Keys::Plain(key));
            break;
        }
        case 2:
        {
            const Key key = AnyKey();
            // Erasing by key removes the whole run of equal keys and returns its length: three
            // equal keys give 3, an absent key 0.
            FUZZ_CHECK(mTree.erase(key) == mModel.erase(key));
            break;
        }
        case 3:
        {
            const Key key = AnyKey();
            auto position = mTree.find(key);
            FUZZ_CHECK((position != mTree.end()) == (mModel.count(key) != 0));
            if (position != mTree.end())
            {
                // Erasing by position removes a single element even when its key repeats, and must
                // return the place after it. The old position is not used again.
                auto next = mTree.erase(position);
                // The earlier count check guarantees that this find does not return end(), which
                // erase must not be given.
                auto expected = mModel.erase(mModel.find(key));
                SamePlace(mTree, next, mModel, expected);
            }
            break;
        }
        case 4:
        {
            const Key key = AnyKey();
            // The const reference selects the const forms of the searches.
            const Tree& tree = mTree;
            SamePlace(mTree, tree.lower_bound(key), mModel, mModel.lower_bound(key));
            SamePlace(mTree, tree.upper_bound(key), mModel, mModel.upper_bound(key));
            FUZZ_CHECK(tree.count(key) == mModel.count(key));
            break;
        }
        case 5:
        {
            // Backwards from the end.
            auto position = mTree.end();
            // The first step back leads from end() to the last element. For an empty tree the loop
            // is skipped, and begin() must equal end().
            for (auto expected = mModel.rbegin(); expected != mModel.rend(); ++expected)
            {
                --position;
                FUZZ_CHECK(Keys::Plain(*position) == Keys::Plain(*expected));
            }
            FUZZ_CHECK(position == mTree.begin());
            // The reverse iterators take the same way.
            auto reversed = mTree.crbegin();
            for (auto expected = mModel.rbegin(); expected != mModel.rend(); ++expected, ++reversed)
                FUZZ_CHECK(Keys::Plain(*reversed) == Keys::Plain(*expected));
            FUZZ_CHECK(reversed == mTree.crend());
            break;
        }
        case 6:
        {
            InjectedFailure failure(FailureChoice());
            const Tree copy(mTree);
            failure.Disarm();
            Check(copy, failure.Fired() ? Model() : mModel);
            break;
        }
        case 7:
        {
            InjectedFailure failure(FailureChoice());
            mOther = mTree;
            failure.Disarm();
            // A failed assignment must not keep the old content of mOther: it ends up empty, and
            // so does the model.
            mOtherModel = failure.Fired() ? Model() : mModel;
            break;
        }
        case 8:
            mTree.swap(mOther);
            mModel.swap(mOtherModel);
            break;
        case 9:
            mTree.clear();
            mModel.clear();
            break;
        case 10:
        {
            // A tree made while memory runs out stays usable.
            alignas(Tree) unsigned char storage[sizeof(Tree)];
            // The pointer is declared outside the block so that the tree outlives the armed
            // failure. A local tree in that block would be destroyed with it.
            Tree* fresh;
            {
                InjectedFailure failure(FailureChoice() ? 1 : 0);
                // Placement new takes no memory of its own, so the failure can strike the
                // constructor alone.
                fresh = ::new (static_cast<void*>(storage)) Tree;
                failure.Disarm();
            }
            // The insertion may succeed or fail after such a start; the size must agree with
            // whatever it reports.
            const bool inserted = fresh->insert(AnyKey()).second;
            FUZZ_CHECK(fresh->IsValid() == 1);
            FUZZ_CHECK(fresh->size() == (inserted ? 1u : 0u));
            // The tree lives in raw storage, so its destructor must be called by hand; otherwise
            // blocks it holds would upset the final live count.
            fresh->~Tree();
            break;
        }
        default:
        {
            const Tree& same = mTree;
            mTree = same; // self-assignment keeps the tree
            break;
        }
        }
    }

    FuzzInput& mInput;
    // Each tree belongs to the model in the same place on the next line, and an operation must
    // change both or neither.
    Tree mTree, mOther;
    Model mModel, mOtherModel;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const long long liveBefore = detail::gAllocationSeam.live;
    {
        FuzzInput input(data, size);
        switch (input.Below(3))
        {
        case 0:
            Driver<IntKeys, ZEQKelSet<int>, std::set<int>>(input).Run();
            break;
        case 1:
            Driver<IntKeys, MultiTree<int>, std::multiset<int>>(input).Run();
            break;
        default:
            // Check walks both in order, so operator< of the strings, used by std::set, must order
            // the keys as the tree's own comparison does.
            Driver<StringKeys, ZEQKelSet<ZEQKelString>, std::set<ZEQKelString>>(input).Run();
            break;
        }
    }
    // The driver is a temporary, destroyed with its trees and models at the end of its statement,
    // so a block still counted here has been lost.
    FUZZ_CHECK(detail::gAllocationSeam.live == liveBefore);
    return 0;
}
