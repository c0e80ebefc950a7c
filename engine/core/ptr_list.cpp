/*
 * A doubly linked list of pointers whose nodes are carved from pooled blocks rather than allocated
 * singly. NewNode takes from a free list and refills it with a whole block, and FreeNode puts
 * nodes back. When the last item goes, the blocks are released as well, so node pointers do not
 * outlive an emptied list. The values are not owned.
 */
#include "engine/core/ptr_list.h"

#include <cstddef>
#include <new>

void* BlockPool::NewBlock(int count, int itemSize) {
    const std::size_t bytes =
        sizeof(Block) + static_cast<std::size_t>(count) * static_cast<std::size_t>(itemSize);
    auto* block = static_cast<Block*>(::operator new(bytes));
    block->mPrevious = m_Last;
    m_Last = block;
    ++m_BlockCount;
    // The caller's memory starts just past the Block header that chains the blocks for FreeAll.
    return block + 1;
}

void BlockPool::FreeAll() {
    while (m_Last != nullptr) {
        // Read first, because the link lies in the block about to be freed.
        Block* previous = m_Last->mPrevious;
        ::operator delete(m_Last);
        m_Last = previous;
    }
    m_BlockCount = 0;
}

PtrList::Node* PtrList::NewNode(Node* previous, Node* next, void* value) {
    if (m_FreeNodes == nullptr) {
        auto* nodes =
            static_cast<Node*>(m_Blocks.NewBlock(m_NodesPerBlock, static_cast<int>(sizeof(Node))));
        // Chained so that the block's first node is taken first.
        for (int i = m_NodesPerBlock - 1; i >= 0; --i) {
            Node* n = new (&nodes[i]) Node{nullptr, m_FreeNodes, nullptr};
            m_FreeNodes = n;
        }
    }
    Node* node = m_FreeNodes;
    m_FreeNodes = node->mNext;
    node->mPrevious = previous;
    node->mNext = next;
    node->mValue = value;
    ++m_Count;
    return node;
}

void PtrList::FreeNode(Node* node) {
    node->mNext = m_FreeNodes;
    m_FreeNodes = node;
    // RemoveAt has already unlinked the node, so an emptied list can drop its blocks here, this
    // node included.
    if (--m_Count == 0) {
        RemoveAll();
    }
}

PtrList::Node* PtrList::AddHead(void* value) {
    Node* node = NewNode(nullptr, m_Head, value);
    (m_Head != nullptr ? m_Head->mPrevious : m_Tail) = node;
    m_Head = node;
    return node;
}

PtrList::Node* PtrList::AddTail(void* value) {
    Node* node = NewNode(m_Tail, nullptr, value);
    (m_Tail != nullptr ? m_Tail->mNext : m_Head) = node;
    m_Tail = node;
    return node;
}

void PtrList::AddHead(const PtrList& other) {
    // Adding to the list being walked would extend the walk without end.
    if (&other == this) {
        return;
    }
    // Walked from the tail to keep the order: putting A, B before C adds B, then A, and gives A,
    // B, C.
    for (Node* n = other.m_Tail; n != nullptr; n = n->mPrevious) {
        AddHead(n->mValue);
    }
}

void PtrList::AddTail(const PtrList& other) {
    if (&other == this) {
        return;
    }
    for (Node* n = other.m_Head; n != nullptr; n = n->mNext) {
        AddTail(n->mValue);
    }
}

void* PtrList::RemoveHead() {
    if (m_Head == nullptr) {
        return nullptr;
    }
    // Saved first, as RemoveAt may free the node's block.
    void* value = m_Head->mValue;
    RemoveAt(m_Head);
    return value;
}

void* PtrList::RemoveTail() {
    if (m_Tail == nullptr) {
        return nullptr;
    }
    void* value = m_Tail->mValue;
    RemoveAt(m_Tail);
    return value;
}

PtrList::Node* PtrList::InsertBefore(Node* node, void* value) {
    if (node == nullptr) {
        return AddHead(value);
    }
    // Uses the old mPrevious twice, so node's own link is changed afterwards.
    Node* added = NewNode(node->mPrevious, node, value);
    (node->mPrevious != nullptr ? node->mPrevious->mNext : m_Head) = added;
    node->mPrevious = added;
    return added;
}

PtrList::Node* PtrList::InsertAfter(Node* node, void* value) {
    if (node == nullptr) {
        return AddTail(value);
    }
    Node* added = NewNode(node, node->mNext, value);
    (node->mNext != nullptr ? node->mNext->mPrevious : m_Tail) = added;
    node->mNext = added;
    return added;
}

void PtrList::RemoveAt(Node* node) {
    if (node == nullptr) {
        return;
    }
    (node->mPrevious != nullptr ? node->mPrevious->mNext : m_Head) = node->mNext;
    (node->mNext != nullptr ? node->mNext->mPrevious : m_Tail) = node->mPrevious;
    FreeNode(node);
}

PtrList::Node* PtrList::FindIndex(int index) const {
    if (index < 0 || index >= m_Count) {
        return nullptr;
    }
    Node* n = m_Head;
    while (index-- > 0) {
        n = n->mNext;
    }
    return n;
}

// Passing the last hit as startAfter finds the next duplicate.
PtrList::Node* PtrList::Find(void* value, Node* startAfter) const {
    for (Node* n = startAfter != nullptr ? startAfter->mNext : m_Head; n != nullptr; n = n->mNext) {
        if (n->mValue == value) {
            return n;
        }
    }
    return nullptr;
}

void PtrList::RemoveAll() {
    m_Head = m_Tail = nullptr;
    m_Count = 0;
    m_FreeNodes = nullptr;
    m_Blocks.FreeAll();
}

bool PtrList::IsValid() const {
    int count = 0;
    const Node* previous = nullptr;
    for (const Node* n = m_Head; n != nullptr; previous = n, n = n->mNext) {
        // The count limit also ends the walk if the links form a loop.
        if (n->mPrevious != previous || ++count > m_Count) {
            return false;
        }
    }
    return count == m_Count && previous == m_Tail;
}
