vs.1.1
// The head model's vertex program. Inputs: position, normal and colour of a vertex in model units.
// c16 to c19: world x view x projection, transposed; c9: the light position in model units;
// c7: diffuse and c8: ambient light (alpha in w); c10.z: 0, the floor of the diffuse term.
dcl_position v0
dcl_normal v1
dcl_color v2
m4x4 oPos, v0, c16
// Unit vector from the vertex toward the light.
sub r0.xyz, c9, v0
dp3 r0.w, r0, r0
rsq r0.w, r0.w
mul r0.xyz, r0, r0.w
// Unit normal, and how much it faces the light.
dp3 r1.w, v1, v1
rsq r1.w, r1.w
mul r1.xyz, v1, r1.w
dp3 r2.x, r1, r0
max r2.x, r2.x, c10.z
// Ambient plus diffuse, doubled so that a surface facing the light shows a little over its own colour.
mad r3, c7, r2.x, c8
add r3.xyz, r3, r3
mul oD0.xyz, v2, r3
mov oD0.w, v2.w
