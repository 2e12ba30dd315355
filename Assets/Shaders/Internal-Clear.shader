// The quad clear: pass i clears what bits 1 (colour), 2 (depth) and 4
// (stencil) of i name. The quad comes in clip space with the clear colour
// as its vertex colour and the clear depth as its z.
#pragma shader "Hidden/InternalClear"
#pragma property _StencilRef Float "Stencil Value" 0
#pragma subshader
#pragma pass "CLEAR0"
#pragma state ColorMask 0
#pragma state ZWrite Off
#pragma state ZTest Always
#pragma state Cull Off
#ifdef VERTEX
in vec4 in_POSITION0;
in vec4 in_COLOR0;
out vec4 clearColor;
void main()
{
    gl_Position = in_POSITION0;
    clearColor = in_COLOR0;
}
#endif
#ifdef FRAGMENT
precision mediump float;
in vec4 clearColor;
out vec4 color;
void main()
{
    color = clearColor;
}
#endif
#pragma pass "CLEAR1"
#pragma state ColorMask RGBA
#pragma state ZWrite Off
#pragma state ZTest Always
#pragma state Cull Off
#ifdef VERTEX
in vec4 in_POSITION0;
in vec4 in_COLOR0;
out vec4 clearColor;
void main()
{
    gl_Position = in_POSITION0;
    clearColor = in_COLOR0;
}
#endif
#ifdef FRAGMENT
precision mediump float;
in vec4 clearColor;
out vec4 color;
void main()
{
    color = clearColor;
}
#endif
#pragma pass "CLEAR2"
#pragma state ColorMask 0
#pragma state ZWrite On
#pragma state ZTest Always
#pragma state Cull Off
#ifdef VERTEX
in vec4 in_POSITION0;
in vec4 in_COLOR0;
out vec4 clearColor;
void main()
{
    gl_Position = in_POSITION0;
    clearColor = in_COLOR0;
}
#endif
#ifdef FRAGMENT
precision mediump float;
in vec4 clearColor;
out vec4 color;
void main()
{
    color = clearColor;
}
#endif
#pragma pass "CLEAR3"
#pragma state ColorMask RGBA
#pragma state ZWrite On
#pragma state ZTest Always
#pragma state Cull Off
#ifdef VERTEX
in vec4 in_POSITION0;
in vec4 in_COLOR0;
out vec4 clearColor;
void main()
{
    gl_Position = in_POSITION0;
    clearColor = in_COLOR0;
}
#endif
#ifdef FRAGMENT
precision mediump float;
in vec4 clearColor;
out vec4 color;
void main()
{
    color = clearColor;
}
#endif
#pragma pass "CLEAR4"
#pragma state ColorMask 0
#pragma state ZWrite Off
#pragma state ZTest Always
#pragma state Stencil Ref [_StencilRef] Comp Always Pass Replace
#pragma state Cull Off
#ifdef VERTEX
in vec4 in_POSITION0;
in vec4 in_COLOR0;
out vec4 clearColor;
void main()
{
    gl_Position = in_POSITION0;
    clearColor = in_COLOR0;
}
#endif
#ifdef FRAGMENT
precision mediump float;
in vec4 clearColor;
out vec4 color;
void main()
{
    color = clearColor;
}
#endif
#pragma pass "CLEAR5"
#pragma state ColorMask RGBA
#pragma state ZWrite Off
#pragma state ZTest Always
#pragma state Stencil Ref [_StencilRef] Comp Always Pass Replace
#pragma state Cull Off
#ifdef VERTEX
in vec4 in_POSITION0;
in vec4 in_COLOR0;
out vec4 clearColor;
void main()
{
    gl_Position = in_POSITION0;
    clearColor = in_COLOR0;
}
#endif
#ifdef FRAGMENT
precision mediump float;
in vec4 clearColor;
out vec4 color;
void main()
{
    color = clearColor;
}
#endif
#pragma pass "CLEAR6"
#pragma state ColorMask 0
#pragma state ZWrite On
#pragma state ZTest Always
#pragma state Stencil Ref [_StencilRef] Comp Always Pass Replace
#pragma state Cull Off
#ifdef VERTEX
in vec4 in_POSITION0;
in vec4 in_COLOR0;
out vec4 clearColor;
void main()
{
    gl_Position = in_POSITION0;
    clearColor = in_COLOR0;
}
#endif
#ifdef FRAGMENT
precision mediump float;
in vec4 clearColor;
out vec4 color;
void main()
{
    color = clearColor;
}
#endif
#pragma pass "CLEAR7"
#pragma state ColorMask RGBA
#pragma state ZWrite On
#pragma state ZTest Always
#pragma state Stencil Ref [_StencilRef] Comp Always Pass Replace
#pragma state Cull Off
#ifdef VERTEX
in vec4 in_POSITION0;
in vec4 in_COLOR0;
out vec4 clearColor;
void main()
{
    gl_Position = in_POSITION0;
    clearColor = in_COLOR0;
}
#endif
#ifdef FRAGMENT
precision mediump float;
in vec4 clearColor;
out vec4 color;
void main()
{
    color = clearColor;
}
#endif
