// Script layouts of the kd-tree records: the nodes live in a dynamic array
// inside the record, so the native records (with std::vector members) are
// read and stored field by field at the script offsets below.
#pragma once

#include "bindings/binding.h"
#include "geometry/kdpointtree.h"
#include "geometry/kdtree.h"

// Script sizes of the records as declared (fields at natural alignment).
inline constexpr size_t ScriptKDPointTreeSize = 16;
inline constexpr size_t ScriptKDItemSize = 16;
inline constexpr size_t ScriptKDNodeSize = 32;
inline constexpr size_t ScriptKDTreeSize = 24;

static_assert(sizeof(TKDPointNode) == 20 && offsetof(TKDPointNode, L) == 8 && offsetof(TKDPointNode, R) == 12 &&
              offsetof(TKDPointNode, idden) == 16);
static_assert(sizeof(TTreeSettings) == 4);

template <>
struct TScriptValue<TKDPointTree>
    : TRecordValue<TKDPointTree, ScriptKDPointTreeSize, TField<&TKDPointTree::Data, 0>, TField<&TKDPointTree::Size, 8>> {};
template <>
struct TScriptValue<TKDItem>
    : TRecordValue<TKDItem, ScriptKDItemSize, TField<&TKDItem::Ref, 0>, TField<&TKDItem::Vector, 8>> {};
template <>
struct TScriptValue<TKDNode> : TRecordValue<TKDNode, ScriptKDNodeSize, TField<&TKDNode::Split, 0>, TField<&TKDNode::L, 16>,
                                            TField<&TKDNode::R, 20>, TField<&TKDNode::Hidden, 24>> {};
template <>
struct TScriptValue<TKDTree> : TRecordValue<TKDTree, ScriptKDTreeSize, TField<&TKDTree::Dimensions, 0>,
                                            TField<&TKDTree::Data, 8>, TField<&TKDTree::Size, 16>> {};
