#pragma once

// Fixed-size items carved from a chain of heap blocks; the chain is freed as a whole.
class BlockPool {
public:
    BlockPool() = default;
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;
    ~BlockPool() { FreeAll(); }

    // A new block with room for count items of itemSize bytes each.
    void* NewBlock(int count, int itemSize);
    void FreeAll();
    int GetBlockCount() const { return m_BlockCount; }

private:
    struct Block {
        Block* mPrevious;
    };
    Block* m_Last = nullptr;
    int m_BlockCount = 0;
};

// A doubly linked list of pointers whose nodes come from a block pool.
class PtrList {
public:
    struct Node {
        Node* mPrevious;
        Node* mNext;
        void* mValue;
    };

    explicit PtrList(int nodesPerBlock = 10)
        : m_NodesPerBlock(nodesPerBlock < 1 ? 1 : nodesPerBlock) {}
    PtrList(const PtrList&) = delete;
    PtrList& operator=(const PtrList&) = delete;
    ~PtrList() { RemoveAll(); }

    int GetCount() const { return m_Count; }
    bool IsEmpty() const { return m_Count == 0; }
    Node* GetHead() const { return m_Head; }
    Node* GetTail() const { return m_Tail; }
    int GetBlockCount() const { return m_Blocks.GetBlockCount(); }

    Node* AddHead(void* value);
    Node* AddTail(void* value);
    // The other list's elements keep their order.
    void AddHead(const PtrList& other);
    void AddTail(const PtrList& other);
    void* RemoveHead();
    void* RemoveTail();
    // A null node adds at the head (InsertBefore) or the tail (InsertAfter).
    Node* InsertBefore(Node* node, void* value);
    Node* InsertAfter(Node* node, void* value);
    void RemoveAt(Node* node);
    Node* FindIndex(int index) const;
    Node* Find(void* value, Node* startAfter = nullptr) const;
    void RemoveAll();
    bool IsValid() const;

private:
    Node* NewNode(Node* previous, Node* next, void* value);
    void FreeNode(Node* node);

    Node* m_Head = nullptr;
    Node* m_Tail = nullptr;
    int m_Count = 0;
    Node* m_FreeNodes = nullptr;
    BlockPool m_Blocks;
    int m_NodesPerBlock;
};
