// The default lit surface: albedo texture times colour, lit by the first
// light with a constant ambient term; "_EMISSION" adds an emission colour.
#pragma shader "Standard"
#pragma property _Color Color "Color" 1 1 1 1
#pragma property _MainTex 2D "Albedo" white
#pragma property _EmissionColor Color "Emission" 0 0 0 1
#pragma subshader
#pragma tags RenderType=Opaque
#pragma lod 300
#pragma pass "FORWARD"
#pragma tags LightMode=ForwardBase
#pragma multi_compile _ _EMISSION
#ifdef VERTEX
in vec4 in_POSITION0;
uniform vec4 hlslcc_mtx4x4ombra_ObjectToWorld[4];
uniform vec4 hlslcc_mtx4x4ombra_MatrixVP[4];
in vec3 in_NORMAL0;
in vec2 in_TEXCOORD0;
out vec3 worldNormal;
out vec2 uv;
void main()
{
    vec4 world = hlslcc_mtx4x4ombra_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4ombra_ObjectToWorld[1] * in_POSITION0.y +
                 hlslcc_mtx4x4ombra_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4ombra_ObjectToWorld[3] * in_POSITION0.w;
    gl_Position = hlslcc_mtx4x4ombra_MatrixVP[0] * world.x + hlslcc_mtx4x4ombra_MatrixVP[1] * world.y +
                  hlslcc_mtx4x4ombra_MatrixVP[2] * world.z + hlslcc_mtx4x4ombra_MatrixVP[3] * world.w;
    worldNormal = mat3(hlslcc_mtx4x4ombra_ObjectToWorld[0].xyz, hlslcc_mtx4x4ombra_ObjectToWorld[1].xyz,
                       hlslcc_mtx4x4ombra_ObjectToWorld[2].xyz) * in_NORMAL0;
    uv = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform vec4 _EmissionColor;
uniform vec4 ombra_LightPosition0;
uniform vec4 ombra_LightColor0;
in vec3 worldNormal;
in vec2 uv;
out vec4 color;
void main()
{
    vec4 albedo = texture(_MainTex, uv) * _Color;
    vec3 toLight = ombra_LightPosition0.xyz;
    float diffuse = dot(toLight, toLight) > 0.0 ? max(dot(normalize(worldNormal), normalize(toLight)), 0.0) : 1.0;
    vec3 light = dot(ombra_LightColor0.rgb, ombra_LightColor0.rgb) > 0.0 ? ombra_LightColor0.rgb : vec3(1.0);
    vec3 lit = albedo.rgb * (0.2 + 0.8 * diffuse * light);
#ifdef _EMISSION
    lit += _EmissionColor.rgb;
#endif
    color = vec4(lit, albedo.a);
}
#endif
