#version 330 core
// system_copy_rewind: position, vertex colour and one texture coordinate.
layout(std140, row_major) uniform VertexConstants {
  mat4 g_m4WorldViewProj;
};

layout(location = 0) in vec3 POSITION;
layout(location = 1) in vec4 COLOR;
layout(location = 2) in vec2 TEXCOORD0;

out vec4 vColor;
out vec2 vTexCoord;

void main() {
  gl_Position = g_m4WorldViewProj * vec4(POSITION, 1.0);
  vColor = COLOR;
  vTexCoord = TEXCOORD0;
}
