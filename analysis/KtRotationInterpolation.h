#pragma once
// Rotations that move with time: a rotation turning at a constant rotation
// vector, the cubic Hermite interpolation between two key rotations with end
// rates, and the quadratic interpolation through three key rotations in nine
// product forms. Each returns the rotation at a time t and, where its form has
// them, a rate vector v and a second-rate vector a, built by the chain rules
// of the products. Matrices follow KtMatrix3d (p' = p · M). Outputs a form does
// not give are left untouched; nothing allocates or reports failure.

#include "analysis_kit/KtMatrix3d.h"
#include "analysis_kit/KtVector3d.h"

// out = Rot(s r) · M.
void KtRotateByVector(const KtMatrix3d& m, const KtVector3d& r, double s, KtMatrix3d& out);

// out = Rot(u r) · M with u = (t − t0) / (t1 − t0); v = r / (t1 − t0).
void KtLinearRotation(const KtMatrix3d& m, const KtVector3d& r, const double& t0, const double& t1, const double& t,
                      KtMatrix3d& out, KtVector3d& v);

// The cubic from key r0 at t0 with rate w0 to key r1 at t1 with rate w1:
// kind 0 Rot(w1 h11 Δ) · R1^h01 · Rot(w0 h10 Δ) · R0^h00, kind 1
// Rot(w1 h11 Δ) · (R1 R0ᵀ)^h01 · Rot(w0 h10 Δ) · R0. Other kinds write nothing.
void KtHermiteRotation(int kind, const KtMatrix3d& r0, const KtMatrix3d& r1, const KtVector3d& w0,
                       const KtVector3d& w1, double t0, double t1, double t, KtMatrix3d& out, KtVector3d& v,
                       KtVector3d& a);

// The quadratic through keys r1, r2, r3 at ta, tb, tc, each key scaled by its
// Lagrange weight Li: kind 0 K3·K2·K1 (v, a), 1 K3·K1·K2 (v, a), 2 K2·K1·K3,
// 3 K2·K3·K1, 4 K1·K3·K2 (no rates), 5 K1·K2·K3 (v); with D12 = R2·R1 and
// D23 = R3·R2 as passed, kind 6 D23^L3 · D12^(1−L1) · R1 (v), 7
// D23^L3 · R2 · D12^L1 (v, a), 8 R3 · D23^(1−L3) · D12^L1 (v). Other kinds
// write nothing.
void KtPoseInterpolate(int kind, const KtMatrix3d& r1, const KtMatrix3d& r2, const KtMatrix3d& r3, double ta,
                       double tb, double tc, double t, KtMatrix3d& out, KtVector3d& v, KtVector3d& a);
