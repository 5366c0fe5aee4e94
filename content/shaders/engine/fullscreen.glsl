// The vertex stage of full-screen passes: one triangle that covers the target,
// made from gl_VertexID (no vertex buffer). vUv runs 0..1 across the target,
// origin bottom left.
#ifdef VERTEX
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
#endif
