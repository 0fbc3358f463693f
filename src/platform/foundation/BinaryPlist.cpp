// Value <-> binary property list. Writing walks the tree bottom-up with an
// explicit stack and hands each node to BinaryPlistWriter; reading walks the
// object graph depth-first with an explicit stack over BinaryPlistReader,
// marking the objects on the current path to catch cycles and charging every
// value made against an expansion budget.
#include "platform/foundation/BinaryPlist.h"

#include "platform/foundation/BinaryPlistReader.h"
#include "platform/foundation/BinaryPlistWriter.h"

namespace tarvo {

// Converts between Value trees and the object table of a binary property list, in which containers
// refer to their members by number. A UID has no Value type of its own, so it travels as a
// one-entry dictionary under uidKey with a non-negative integer: read makes that form and write
// turns it back. Both directions keep their open containers on a heap stack, so deep nesting does
// not use up the call stack.
bool BinaryPlist::isUid(const Value& value) {
  if (!value.isDictionary() || value.size() != 1) return false;
  const Value& n = value[uidKey];
  return n.type() == Value::Type::Integer && n.asInt() >= 0;
}

std::vector<uint8_t> BinaryPlist::write(const Value& value) {
  BinaryPlistWriter w;
  struct Frame {
    const Value* value = nullptr;
    // Index of the next child to visit; the frame is finished once it reaches children.size().
    size_t next = 0;
    std::vector<const Value*> children;
    // For a dictionary, keys[i] belongs to refs[i], since children are visited in the order in
    // which their keys were added.
    std::vector<BinaryPlistWriter::Ref> keys, refs;
  };
  std::vector<Frame> stack;
  // Reference of the node written most recently; the parent's frame collects it, and at the end it
  // names the root.
  BinaryPlistWriter::Ref last = 0;

  // Leaves are written at once; containers get a frame and are written when their members are.
  auto visit = [&](const Value& v) -> bool {
    switch (v.type()) {
      case Value::Type::Null:
      // An Object has no property list form here, so it is written as null and its place in the
      // parent is kept.
      case Value::Type::Object: last = w.addNull(); return true;
      case Value::Type::Bool: last = w.addBool(v.asBool()); return true;
      case Value::Type::Integer: last = w.addInt(v.asInt()); return true;
      case Value::Type::Real: last = w.addReal(v.asReal()); return true;
      case Value::Type::Date: last = w.addDate(v.asDate().seconds); return true;
      case Value::Type::String: last = w.addString(v.asString()); return true;
      case Value::Type::Data: last = w.addData(v.asData().data(), v.asData().size()); return true;
      case Value::Type::Array:
      case Value::Type::Dictionary: break;
    }
    // Tested before a frame is made, because a UID is a dictionary too and would otherwise be
    // written as an ordinary one.
    if (isUid(v)) {
      last = w.addUid(static_cast<uint64_t>(v[uidKey].asInt()));
      return true;
    }
    Frame f;
    f.value = &v;
    if (v.isArray()) {
      for (const auto& e : v.asArray()) f.children.push_back(&e);
    } else {
      for (const auto& [k, e] : v.asDictionary()) {
        f.keys.push_back(w.addString(k));
        f.children.push_back(&e);
      }
    }
    f.refs.reserve(f.children.size());
    stack.push_back(std::move(f));
    return false;
  };

  visit(value);
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next < f.children.size()) {
      const Value* child = f.children[f.next++];
      // When visit answers false it has pushed a frame, which may move the stack's storage and
      // leave f dangling, so f is not touched again in this pass. The child's reference is added
      // later, when its own frame is popped.
      if (visit(*child)) stack.back().refs.push_back(last);
      continue;
    }
    // All members have references by now. For {"a": [1, 2]} the order is key "a", 1, 2, the array,
    // then the dictionary.
    last = f.value->isArray() ? w.addArray(f.refs) : w.addDict(f.keys, f.refs);
    stack.pop_back();
    if (!stack.empty()) stack.back().refs.push_back(last);
  }
  return w.finish(last);
}

std::optional<Value> BinaryPlist::read(const uint8_t* bytes, size_t size, std::string* error) {
  BinaryPlistReader r;
  if (!r.open(bytes, size, error)) return std::nullopt;
  using Kind = BinaryPlistReader::Kind;

  // Shared containers are expanded at every use; cap the total so that a
  // small file cannot ask for an exponential tree.
  size_t budget = BinaryPlistReader::expansionBudget(size);
  // One flag per object in the table, set while that container has a frame on the stack.
  std::vector<uint8_t> onPath(r.objectCount(), 0);

  struct Frame {
    size_t index;
    BinaryPlistReader::Item item;
    size_t next = 0;
    Value value;
    std::string key;  // the key whose value is being read, for dictionaries
  };
  std::vector<Frame> stack;
  Value result;
  bool haveResult = false;
  static const char* expansionError = "too many values (shared objects expand far beyond the file's size)";
  auto charge = [&](size_t cost) {
    if (cost > budget) return false;
    budget -= cost;
    return true;
  };
  auto failWith = [&](const char* text) -> std::optional<Value> {
    if (error) *error = text;
    return std::nullopt;
  };

  // Reads object `index`: leaves land in `out`; containers push a frame and answer false.
  auto enter = [&](size_t index, Value& out, bool& done, std::string* err) -> bool {
    // Three outcomes: true with done set means a leaf is in `out`; true with done unset means a
    // container's frame was pushed and its value comes later; false means failure, with the reason
    // in `err`.
    done = false;
    BinaryPlistReader::Item it;
    if (!r.item(index, it, err)) return false;
    // Charged on each visit, not once per object, so a container shared by ten parents pays ten
    // times.
    if (!charge(BinaryPlistReader::expansionCost(it))) {
      if (err) *err = expansionError;
      return false;
    }
    switch (it.kind) {
      case Kind::Null: out = Value(); break;
      case Kind::Bool: out = Value(it.boolValue); break;
      case Kind::Integer: out = Value(static_cast<long long>(it.intValue)); break;
      case Kind::Real: out = Value(it.realValue); break;
      case Kind::Date: out = Value::date(it.realValue); break;
      case Kind::Data: out = Value::data(it.payload, it.count); break;
      case Kind::String: out = Value(BinaryPlistReader::stringValue(it)); break;
      case Kind::Uid: out = Value::dictionary().set(uidKey, Value(static_cast<long long>(it.uid))); break;
      case Kind::Array:
      case Kind::Dict:
        if (onPath[index]) {
          if (err) *err = "container contains itself";
          return false;
        }
        // With maxDepth containers open another one is refused, while a leaf at that depth is
        // still read.
        if (stack.size() >= maxDepth) {
          if (err) *err = "nesting too deep";
          return false;
        }
        onPath[index] = 1;
        stack.push_back(
            Frame{index, it, 0, it.kind == Kind::Array ? Value::array() : Value::dictionary(), {}});
        return true;
    }
    done = true;
    return true;
  };

  {
    Value leaf;
    bool done;
    if (!enter(r.topObject(), leaf, done, error)) return std::nullopt;
    if (done) return leaf;
  }
  std::string err;
  while (!stack.empty()) {
    Frame& f = stack.back();
    const bool isDict = f.item.kind == Kind::Dict;
    if (f.next < f.item.count) {
      // Advanced before enter is called, because a pushed frame can invalidate f.
      size_t k = f.next++;
      size_t childIndex;
      if (isDict) {
        size_t keyIndex;
        BinaryPlistReader::Item keyItem;
        // A dictionary's members are all its keys followed by all its values: with 3 entries,
        // entry 1 has its key at member 1 and its value at member 3 + 1 = 4.
        if (!r.member(f.item, k, keyIndex, error) || !r.item(keyIndex, keyItem, error)) return std::nullopt;
        if (keyItem.kind != Kind::String) return failWith("dictionary key is not a string");
        if (!charge(BinaryPlistReader::expansionCost(keyItem))) return failWith(expansionError);
        // Kept in the frame because a container value is finished only after many more passes, and
        // the parent needs the key then.
        f.key = BinaryPlistReader::stringValue(keyItem);
        if (!r.member(f.item, f.item.count + k, childIndex, error)) return std::nullopt;
      } else if (!r.member(f.item, k, childIndex, error)) {
        return std::nullopt;
      }
      Value leaf;
      bool done;
      if (!enter(childIndex, leaf, done, &err)) return failWith(err.c_str());
      if (done) {
        Frame& top = stack.back();
        if (isDict)
          top.value.set(top.key, std::move(leaf));
        else
          top.value.append(std::move(leaf));
      }
      continue;
    }
    // Moved out first, since pop_back destroys the frame that f refers to.
    Value finished = std::move(f.value);
    // Clearing the mark lets the same container appear again in a sibling position: in [A, A] the
    // second A is expanded afresh, while an A inside A is still refused.
    onPath[f.index] = 0;
    stack.pop_back();
    if (stack.empty()) {
      result = std::move(finished);
      haveResult = true;
    } else {
      Frame& parent = stack.back();
      if (parent.item.kind == Kind::Dict)
        parent.value.set(parent.key, std::move(finished));
      else
        parent.value.append(std::move(finished));
    }
  }
  if (!haveResult) return failWith("no value");
  return result;
}

}  // namespace tarvo
