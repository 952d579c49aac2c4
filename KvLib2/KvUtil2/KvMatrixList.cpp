/*
 * Keeps matrix steps in a doubly linked list and runs points through them from head to tail. Each
 * node owns a heap copy of its matrix, so adding a step copies it and removing one frees both
 * matrix and node. The constructors add a first step and the methods that shorten the list keep
 * one, which is why the code uses the head and tail without null checks. Only assignment and
 * destruction empty the list.
 */
#include "KvUtil2/KvMatrixList.h"

KvMatrixList::KvMatrixList() : m_distance(1000.0f), m_head(nullptr), m_tail(nullptr)
{
    AddTail(KvMatrix4x4());
}

KvMatrixList::KvMatrixList(const KvMatrix4x4& step) : m_distance(1000.0f), m_head(nullptr), m_tail(nullptr)
{
    AddTail(step);
}

// Null ends let the assignment's clearing loop run on an empty list.
KvMatrixList::KvMatrixList(const KvMatrixList& other) : m_distance(1000.0f), m_head(nullptr), m_tail(nullptr)
{
    *this = other;
}

KvMatrixList::~KvMatrixList()
{
    while (m_tail)
        RemoveTail();
}

KvMatrixList& KvMatrixList::operator=(const KvMatrixList& other)
{
    // Without this test the steps would be freed before they could be copied.
    if (&other == this)
        return *this;
    m_distance = other.m_distance;
    while (m_tail)
        RemoveTail();
    for (Node* n = other.m_head; n; n = n->next)
        AddTail(*n->matrix);
    return *this;
}

void KvMatrixList::AddTail(const KvMatrix4x4& m)
{
    Node* n = new Node{new KvMatrix4x4(m), nullptr, m_tail};
    if (m_tail)
        m_tail->next = n;
    else
        m_head = n;
    m_tail = n;
}

void KvMatrixList::AddHead(const KvMatrix4x4& m)
{
    Node* n = new Node{new KvMatrix4x4(m), m_head, nullptr};
    if (m_head)
        m_head->prev = n;
    else
        m_tail = n;
    m_head = n;
}

// Needs a non-empty list. Removing the last node clears the head as well, so both ends become null
// together.
void KvMatrixList::RemoveTail()
{
    Node* n = m_tail;
    m_tail = n->prev;
    if (m_tail)
        m_tail->next = nullptr;
    else
        m_head = nullptr;
    delete n->matrix;
    delete n;
}

void KvMatrixList::Reset()
{
    m_distance = 1000.0f;
    // Head equals tail when one node is left, and that node's matrix is reused.
    while (m_head != m_tail)
        RemoveTail();
    m_head->matrix->SetIdentity();
}

void KvMatrixList::Set(const KvMatrix4x4& matrix)
{
    m_distance = 1000.0f;
    while (m_head != m_tail)
        RemoveTail();
    *m_head->matrix = matrix;
}

void KvMatrixList::AppendList(const KvMatrixList& other)
{
    // Appending a list of several steps to itself would keep walking onto the nodes it adds, so a
    // copy is the source.
    if (&other == this) {
        KvMatrixList copy(other);
        AppendList(copy);
        return;
    }
    // Appending C, D to A, B gives A, B merged with C, then D: three steps, not four.
    m_tail->matrix->Append(*other.m_head->matrix);
    for (Node* n = other.m_head->next; n; n = n->next)
        AddTail(*n->matrix);
}

void KvMatrixList::PrependList(const KvMatrixList& other)
{
    if (&other == this) {
        KvMatrixList copy(other);
        PrependList(copy);
        return;
    }
    m_head->matrix->Prepend(*other.m_tail->matrix);
    // Walking backwards while adding at the head keeps the other list's order.
    for (Node* n = other.m_tail->prev; n; n = n->prev)
        AddHead(*n->matrix);
}

void KvMatrixList::TransformPairs(float* xy, LONG n) const
{
    for (LONG i = 0; i < n; ++i) {
        float z = 0.0f, factor = 0.0f;
        for (Node* s = m_head; s; s = s->next) {
            s->matrix->TransformPoint(xy + 2 * i, xy + 2 * i + 1, &z, &factor, &m_distance);
            z = 0.0f;
        }
    }
}

void KvMatrixList::TransformArrays(float* xs, float* ys, DWORD n) const
{
    for (Node* s = m_head; s; s = s->next)
        if (s->matrix->GetKind() != 0)
            s->matrix->TransformPoints(xs, ys, n, 0, 1000.0f);
}

void KvMatrixList::TransformPoints3(float* points, const LONG& n) const
{
    for (LONG i = 0; i < n; ++i) {
        float* p = points + 3 * i;
        // A step that yields no depth leaves w as it was. At distance 1000, a depth of 250 gives w
        // = 0.8 and a third float of 1.25.
        float w = 1.0f;
        for (Node* s = m_head; s; s = s->next) {
            s->matrix->TransformPoint(p, p + 1, p + 2, &w, &m_distance);
            p[2] = 0.0f;
        }
        p[2] = 1.0f / w;
    }
}

void KvMatrixList::GetProduct(KvMatrix4x4& out) const
{
    out.SetIdentity();
    for (Node* s = m_head; s; s = s->next)
        out.Append(*s->matrix);
}

DWORD KvMatrixList::GetKind() const
{
    DWORD kind = 0;
    for (Node* s = m_head; s; s = s->next)
        kind |= s->matrix->GetKind();
    return kind;
}

void KvMatrixList::GetTranslation(KvFloatPoint* out, int) const
{
    // The sums ignore scales: an offset of 5 followed by a scale of 2 still counts as 5.
    float x = 0.0f, y = 0.0f;
    for (Node* s = m_head; s; s = s->next) {
        x += s->matrix->GetData()[3];
        y += s->matrix->GetData()[7];
    }
    out->x = x;
    out->y = y;
}

bool KvMatrixList::operator==(const KvMatrixList& other) const
{
    if (&other == this)
        return true;
    if (m_distance != other.m_distance)
        return false;
    Node* a = m_head;
    Node* b = other.m_head;
    for (; a && b; a = a->next, b = b->next)
        if (*a->matrix != *b->matrix)
            return false;
    return !a && !b;
}

LONG KvMatrixList::GetStepCount() const
{
    LONG count = 0;
    for (Node* s = m_head; s; s = s->next)
        ++count;
    return count;
}

KvMatrix4x4* KvMatrixList::GetStep(LONG i) const
{
    Node* s = m_head;
    for (; s && i > 0; --i)
        s = s->next;
    // A negative i skips the loop and fails the i == 0 test, so it gives null too.
    return (s && i == 0) ? s->matrix : nullptr;
}
