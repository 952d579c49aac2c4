// An ordered chain of matrix steps applied to points one after the other, each step with its
// own perspective division: depth never survives from one step to the next. A list always
// holds at least one step.
#pragma once

#include "KvUtil2/KvMatrix4x4.h"
#include "KvUtil2/KvRect.h"

class KvMatrixList {
public:
    KvMatrixList();                                  // one identity step
    explicit KvMatrixList(const KvMatrix4x4& step);  // one step copied from it
    KvMatrixList(const KvMatrixList& other);
    ~KvMatrixList();
    KvMatrixList& operator=(const KvMatrixList& other);

    // Distance 1000.0 and a single identity step.
    void Reset();
    // Distance 1000.0 and a single step copied from the matrix (kind included).
    void Set(const KvMatrix4x4& matrix);

    // This list's last step absorbs the other's first (which acts after it); copies of the
    // other's remaining steps follow.
    void AppendList(const KvMatrixList& other);
    void Append(const KvMatrixList& other) { AppendList(other); }
    // This list's first step absorbs the other's last (which acts before it); copies of the
    // other's earlier steps go in front, in the other's order.
    void PrependList(const KvMatrixList& other);
    // A copy of the matrix as a new last step.
    void AppendStep(const KvMatrix4x4& step) { AddTail(step); }

    // Interleaved pairs {x, y}, in place, at the list's distance.
    void TransformPairs(float* xy, LONG n) const;
    void TransformPoints(KvFloatPoint* points, LONG n) const { TransformPairs(&points->x, n); }
    // Two arrays, in place; steps of kind 0 are skipped; every step at distance 1000.0.
    void TransformArrays(float* xs, float* ys, DWORD n) const;
    // Triples {x, y, z}, in place; the third float ends as 1 / w, w being the perspective
    // factor of the last step that produced depth (1.0 when none did).
    void TransformPoints3(float* points, const LONG& n) const;

    // Identity, then every step appended head to tail.
    void GetProduct(KvMatrix4x4& out) const;
    DWORD GetKind() const;
    DWORD GetKinds() const { return GetKind(); }
    DWORD GetKindBits() const { return GetKind(); }
    // Sums of elements 3 and 7 over all steps; the second argument is not read.
    void GetTranslation(KvFloatPoint* out, int unused = 0) const;

    // The same object, or equal distances and pairwise equal steps (kinds included).
    bool operator==(const KvMatrixList& other) const;
    bool operator!=(const KvMatrixList& other) const { return !(*this == other); }

    float GetDistance() const { return m_distance; }
    void SetDistance(float distance) { m_distance = distance; }
    LONG GetStepCount() const;
    // The step at index i (0 is the head); null past the end.
    KvMatrix4x4* GetStep(LONG i) const;

private:
    struct Node {
        KvMatrix4x4* matrix;
        Node* next;
        Node* prev;
    };
    void AddTail(const KvMatrix4x4& m);
    void AddHead(const KvMatrix4x4& m);
    void RemoveTail();

    float m_distance;
    Node* m_head;
    Node* m_tail;
};
