#!/usr/bin/env python3
"""Pairs each engine figure of a benchmark run with its anchor from the same
run and prints the ratio (engine time / anchor time; below 1 is faster).

  build-bench/Benchmarks/Memory/MemoryBenchmarks --benchmark_format=json > memory.json
  build-bench/Benchmarks/Jobs/JobBenchmarks --benchmark_format=json > jobs.json
  Benchmarks/ratios.py memory.json jobs.json

The player's first scene pairs with its empty scene (camera and clear only,
the same device and measure).

Repeated runs (--benchmark_repetitions) count with their fastest repetition.

Anchors: glibc malloc/free for the allocators (the same pattern and thread
count; mimalloc too for the default allocator, when the benchmark found it),
oneTBB for the jobs (the same worker count), a memcpy of the mesh's bytes for
the mesh refill and the mesh read, libcurl alone into a byte vector for the download object (the
same loopback server), the same shader set-up recorded alone into the threaded
client for pass application, a memcpy plus LZ4 decoding of the same bytes for
the shader read, a linear scan of a plain array of the same ids for property
sheet lookups, one atomic increment and decrement for a material's snapshot and for the
lightmap snapshot, copying the same records into fresh arrays for the
additive merge of lightmap settings, the same GI kit update on one worker
for four, one fread of the whole file for the GI data stream's small reads, one
memcpy and a plain 2x2 box reduction of the same image for the GI dilation,
the same 64 light records hashed once for the GI light step, the
engine's own Material::SetFloat for the script's SetFloat through its binding,
one immediate-mode quad with a pass already applied for the blit, scoring the
same object-light pairs in a plain loop for the forward light blocks,
std::sort with the same order over the same draw items for the engine's
sort, the same render loop over 1,000 cubes (per renderer) for its scaling, the camera's renderer culling of the same boxes (same workers) for
shadow-caster culling, the same scene's frame through the forward path for
the deferred paths' frames, the same camera frame with batching off for the
frames drawn with dynamic batches and instanced, the same command called on the null device
directly for the threaded client's encoding, std::unordered_map lookups of
the same codes with the same pen additions for a bitmap face's text layout,
a plain loop summing the same pre-rendered buffers with the same gains for the
audio kit's block (and SDL_mixer mixing the same channels as its second
anchor), libFLAC decoding the same bytes straight from memory for the kit's
FLAC decoding (opened as a sample, and streamed through the mixer), plain
sendto/recvfrom datagrams between two loopback sockets for the networking
kit's reliable-ordered messages between two peers, a plain copy of the same
block for a block through a script filter's read callback into an empty script
method, a plain float-to-RGBA8 conversion of the same image for shared-exponent
packing, single-time evaluations of the same times for the four-lane
gradient form, an empty function in the same loop slots for the network
manager's idle frame, plain bit-stream writes of the same 12 floats for
the state packer, the same managed method invoked directly with the same
values for arriving remote procedure calls decoded and invoked, the same event lines written to one file with fwrite and
one fsync for the cloud service's queueing and archiving, std::string
appends of the same pieces for a post body built in blocks, and libavcodec
decoding the same movie alone into memory for the media kit's decoding and
upload into the video texture cache, the same bytes opened and read as a plain
file with stdio for the media loader's serving of a movie through its custom
scheme, a memcpy of the same block for the audio tap's interleave and ring
write, libFLAC decoding the same stream straight from memory for a
sample-bank slice decoded through the bank, and one memcpy of the same bytes
for a GIF's multipart body."""
import json
import re
import sys

# (engine name pattern, anchor name built from the match); the patterns see
# the name without its run suffix (/iterations:N, /manual_time, /real_time,
# /threads:N), which the anchor shares.
SUFFIX = re.compile(r"(/iterations:\d+)?(/manual_time|/real_time)?(/threads:\d+)?$")
RULES = [
    (r"^FirstScene/(\w+)/([\w-]+)$", lambda m: f"EmptyScene/{m.group(1)}/{m.group(2)}"),
    (r"^(Pairs|WarmPairs|Batch)<(?!Malloc>).*>$", lambda m: f"{m.group(1)}<Malloc>"),
    (r"^Threads/(Pairs|Batch)/(?!Malloc$)\w+$", lambda m: f"Threads/{m.group(1)}/Malloc"),
    (r"^BM_EmptyJob/workers:(\d+)/immediate:\d+$", lambda m: f"BM_Tbb_EmptyTask/workers:{m.group(1)}"),
    (r"^BM_EmptyJobBatch/workers:(\d+)/immediate:\d+$", lambda m: f"BM_Tbb_EmptyTaskBatch/workers:{m.group(1)}"),
    (r"^BM_ParallelFor4096_JobPerItem/workers:(\d+)$", lambda m: f"BM_Tbb_ParallelFor4096_TaskPerItem/workers:{m.group(1)}"),
    (r"^BM_ParallelFor4096_BlockRanges/workers:(\d+)$", lambda m: f"BM_Tbb_ParallelFor4096_Auto/workers:{m.group(1)}"),
    (r"^MeshRefill/(\d+)$", lambda m: f"MeshRefillAnchor/{m.group(1)}"),
    (r"^MeshRead/(\d+)$", lambda m: f"MeshReadAnchor/{m.group(1)}"),
    (r"^BM_WWWDownload$", lambda m: "BM_CurlDownload"),
    (r"^ApplyPass/cached$", lambda m: "SetShaders/alone"),
    (r"^BM_ReadShader(IntoNewObject)?$", lambda m: "BM_MemcpyAndLz4"),
    (r"^(SheetFind|SheetSetVector)/(\d+)$", lambda m: f"PlainIdScan/{m.group(2)}"),
    (r"^AcquireRelease/built$", lambda m: "AtomicIncDec/alone"),
    (r"^LightmapMerge/(\d+)$", lambda m: f"LightmapMergeAnchor/{m.group(1)}"),
    (r"^LightmapSnapshot/acquireRelease$", lambda m: "LightmapSnapshotAnchor/atomicAddSub"),
    (r"^GIKitUpdate/workers:4$", lambda m: "GIKitUpdate/workers:1"),
    (r"^GeoStreamRead/37$", lambda m: "GeoStreamReadAnchor/fread"),
    (r"^PlayerLoopGI/withGIStep:1$", lambda m: "PlayerLoopGI/withGIStep:0"),
    (r"^KeyDifference$", lambda m: "KeyDifferenceAnchor"),
    (r"^DilateAndReduce/256/chart:\d+$", lambda m: "DilateAndReduceAnchor/256"),
    (r"^LightDiff/unchanged$", lambda m: "LightDiffAnchor/hashOnce"),
    (r"^SetFloat/binding$", lambda m: "SetFloat/native"),
    (r"^Blit/copy$", lambda m: "ImmediateQuad/applied"),
    (r"^ForwardLightBlocks/build$", lambda m: "ForwardLightBlocks/plainScoring"),
    (r"^EngineSort/DrawItems/(\d+)$", lambda m: f"StdSort/DrawItems/{m.group(1)}"),
    (r"^RenderLoop/scaling/renderers:(?!1000$)\d+$", lambda m: "RenderLoop/scaling/renderers:1000"),
    (r"^ShadowCasterCulling/workers:(\d+)$", lambda m: f"CameraCulling/workers:{m.group(1)}"),
    (r"^DeferredFrame/(shading|legacy)$", lambda m: "DeferredFrame/forward"),
    (r"^RenderLoopBatching/(dynamic|instanced)$", lambda m: "RenderLoopBatching/off"),
    (r"^BM_Encode(\w+)/client:1$", lambda m: f"BM_Encode{m.group(1)}/client:0"),
    (r"^BitmapFaceLayout$", lambda m: "PlainGlyphLookups"),
    (r"^AudioKitMix/(\d+)$", lambda m: f"PlainMixLoop/{m.group(1)}"),
    (r"^AudioKitFlac(Decode|Stream)$", lambda m: "LibFlacDecode"),
    (r"^BankSliceDecode$", lambda m: "LibFlacSliceDecode"),
    (r"^BM_NetKitReliableOrdered$", lambda m: "BM_RawUdpDatagrams"),
    (r"^BM_ScriptFilterBlock$", lambda m: "BM_PlainCopyBlock"),
    (r"^BM_VoicePlayerMix/voices:(\d+)/track:\d+/filter:\d+$", lambda m: f"BM_PlainInterleavedSum/voices:{m.group(1)}"),
    (r"^PackRGB9E5/(\d+)$", lambda m: f"FloatToRGBA8/{m.group(1)}"),
    (r"^GradientBlend4$", lambda m: "GradientBlend/single"),
    (r"^NetworkIdleStep$", lambda m: "EmptyStep"),
    (r"^AnalyticsIdleTick$", lambda m: "EmptyStep"),
    (r"^StatePackerWrite/(plain|delta)$", lambda m: "BitStreamWrite/floats12"),
    (r"^RPCDecodeInvoke$", lambda m: "RPCInvokeDirect"),
    (r"^CloudArchive/group/(\d+)$", lambda m: "FwriteFsyncLines"),
    (r"^BodyBuild/blocks$", lambda m: "BodyBuild/stdString"),
    (r"^MovieToTextureCache$", lambda m: "LibavcodecDecode"),
    (r"^MovieServedThroughTheCustomScheme$", lambda m: "MovieReadAsAPlainFile"),
    (r"^TapInterleaveAndRingWrite$", lambda m: "MemcpyOfTheTapsBlock"),
    (r"^MultipartBody/build$", lambda m: "MultipartBodyAnchor/memcpy"),
]
# Second anchors, printed as "<name> / <label>": the default allocator
# against mimalloc as well as glibc, the audio kit against SDL_mixer as well
# as the plain loop.
MORE_RULES = [
    (r"^(Pairs|WarmPairs|Batch)<Manager<kMemDefault>>$", lambda m: f"{m.group(1)}<Mimalloc>", "mimalloc"),
    (r"^Threads/(Pairs|Batch)/Default$", lambda m: f"Threads/{m.group(1)}/Mimalloc", "mimalloc"),
    (r"^AudioKitMix/(\d+)$", lambda m: f"SdlMixerMix/{m.group(1)}", "SDL_mixer"),
]


def ratios(figures):
    """(row name, engine ns, anchor ns, ratio) for every engine figure whose
    anchor is in the same run."""
    rows = []
    for name, value in figures.items():
        suffix = SUFFIX.search(name).group(0)
        base = name[: len(name) - len(suffix)]
        for rules in (RULES, MORE_RULES):
            for rule in rules:
                pattern, anchor_of = rule[0], rule[1]
                label = rule[2] if len(rule) > 2 else None
                match = re.match(pattern, base)
                if match is None:
                    continue
                anchor = anchor_of(match) + suffix
                if anchor in figures:
                    row = name if label is None else f"{name} / {label}"
                    rows.append((row, value, figures[anchor], value / figures[anchor]))
                break
    return rows


def per_item_ns(entry):
    """Time per processed item (per iteration when no item count is set)."""
    scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[entry.get("time_unit", "ns")]
    time = entry["real_time"] * scale
    rate = entry.get("items_per_second")
    if rate:
        return 1e9 / rate
    return time


def main(paths):
    figures = {}
    for path in paths:
        with open(path) as stream:
            for entry in json.load(stream)["benchmarks"]:
                # With --benchmark_repetitions each name comes several times:
                # the fastest repetition is the least disturbed by other load.
                if entry.get("run_type", "iteration") == "iteration":
                    value = per_item_ns(entry)
                    name = entry.get("run_name", entry["name"])
                    figures[name] = min(value, figures.get(name, value))
    print(f"{'benchmark':60} {'ns/item':>10} {'anchor':>10} {'ratio':>7}")
    for row, value, anchor, ratio in ratios(figures):
        print(f"{row:60} {value:10.1f} {anchor:10.1f} {ratio:7.2f}")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    main(sys.argv[1:])
