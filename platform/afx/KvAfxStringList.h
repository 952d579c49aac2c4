// The application framework's list of strings: CString items in order, reached through
// positions, with the members the framework's callers use.
#pragma once

#include "platform/afx/KvAfxString.h"

typedef struct KvPositionTag* POSITION;
class CStringList {
public:
    CStringList() = default;
    ~CStringList() { RemoveAll(); }
    CStringList(const CStringList&) = delete;
    CStringList& operator=(const CStringList&) = delete;
    int GetCount() const { return m_count; }
    int GetSize() const { return m_count; }
    BOOL IsEmpty() const { return m_count == 0; }
    CString& GetHead();
    const CString& GetHead() const;
    CString& GetTail();
    const CString& GetTail() const;
    POSITION AddHead(LPCSTR item);
    POSITION AddTail(LPCSTR item);
    void AddTail(const CStringList* other);
    CString RemoveHead();
    CString RemoveTail();
    void RemoveAll();
    POSITION GetHeadPosition() const;
    POSITION GetTailPosition() const;
    // Answers the item at pos and moves pos on (null after the last).
    CString& GetNext(POSITION& pos);
    const CString& GetNext(POSITION& pos) const;
    CString& GetPrev(POSITION& pos);
    const CString& GetPrev(POSITION& pos) const;
    CString& GetAt(POSITION pos);
    const CString& GetAt(POSITION pos) const;
    void SetAt(POSITION pos, LPCSTR item);
    void RemoveAt(POSITION pos);
    POSITION InsertBefore(POSITION pos, LPCSTR item);
    POSITION InsertAfter(POSITION pos, LPCSTR item);
    // Case-sensitive, from after startAfter (null: the head).
    POSITION Find(LPCSTR item, POSITION startAfter = nullptr) const;
    POSITION FindIndex(int index) const;

private:
    struct Node;
    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    int m_count = 0;
};
