#version 330 core
// prog_color: position and vertex colour.
layout(std140, row_major) uniform VertexConstants {
  mat4 g_m4WorldViewProj;
};

layout(location = 0) in vec3 POSITION;
layout(location = 1) in vec4 COLOR;

out vec4 vColor;

void main() {
  gl_Position = g_m4WorldViewProj * vec4(POSITION, 1.0);
  vColor = COLOR;
}
