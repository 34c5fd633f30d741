/* morvex plug-in interface.
 *
 * A plug-in is a shared library ("<name>.so") placed in the "plugins" folder beside the morvex executable;
 * morvex loads nothing from anywhere else. The library's file name decides its family:
 *
 *   mvread, mvread1..3    NC path readers            mvsim, mvsim1..3     cutting simulators
 *   mvload, mvload1..3    workpiece loaders          mvmod, mvmod1..3     workpiece modifiers
 *   mvsave, mvsave1..3    workpiece savers           mvnccom              NC-comment tool reader
 *   mveditor              editor link                mvsync               offset exchange
 *
 * Every entry point below is a plain C function with this exact name, exported either as it stands or with
 * a leading "_" (all entry points of one library in the same form). Every argument is a pointer or an int;
 * morvex owns all memory it passes and every buffer's size is stated: write no byte past it. Text buffers
 * are handed over zeroed; morvex ends each at its stated size whatever the plug-in writes. An "ok" or
 * "result" is an int the plug-in sets; 0 means refuse or cancel. "english" points to 1 when morvex shows
 * English texts, else 0 (Japanese). Colours are 32-bit 0x00BBGGRR. Lengths are mm, angles degrees.
 *
 * morvex checks what a plug-in hands back before using it (sizes, counts, tool geometry, numbers that are
 * not finite); a value out of range is refused with a message, never used as an index.
 *
 * Order of the calls: at start-up the marker and the other entry points are looked up; SUFFIX and
 * PATHCOLOR are called at once; INIT, KIND and MENUITEM when the main window is created; FREE when it is
 * destroyed; the library is unloaded after that.
 */
#ifndef MORVEX_PLUGIN_H
#define MORVEX_PLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Buffer sizes. */
#define MV_SUFFIX_SIZE 10  /* extension list: endings separated by ";" (".pth" or ".pth;.pt2") */
#define MV_KIND_SIZE 50    /* type name for the file dialogs, menu text */
#define MV_NAME_SIZE 256   /* tool name, file names, editor values */
#define MV_PATH_COLORS 10  /* path colours of a reader */
#define MV_ARBOR_STEPS 10  /* holder steps */
#define MV_OFFSETS 999     /* D and H offsets, from offset number 1 */
#define MV_WORK_COORDS 200 /* work coordinate systems (X, Y, Z triples) from G54 on */

/* Path element types. */
#define MV_PATH_RAPID 0
#define MV_PATH_LINE 1
#define MV_PATH_ARC_CW 2
#define MV_PATH_ARC_CCW 3
#define MV_PATH_TOOL 1000 /* 1000 + n: tool change to pocket n (n from 1 to the magazine size) */

/* End codes a simulator may return negated through MVSIMCUTWORK's ok (-1 .. -10, -(100 + NC alarm)). */

/* One element of a reader's path, as the reader delivered it; a simulator gets it with every motion. */
typedef struct MvPathElement {
  int32_t line;     /* line number; 0: one more than the previous element */
  int32_t type;     /* MV_PATH_* */
  int32_t user;     /* not used by morvex */
  double end[3];    /* end point, work coordinates */
  double center[3]; /* arc centre */
  int32_t plane;    /* 17 XY, 18 ZX, 19 YZ */
  double feed;      /* mm/min; 0 keeps the previous feed */
  int32_t user2;    /* not used by morvex */
  int32_t style;    /* path style 0..9: the MVREADPATHCOLOR colour of the path; other values draw style 0 */
  int32_t more;     /* 0: the path has ended (the element is not used) */
} MvPathElement;

/* Tool fields, passed as 12 pointers in this order (the "tool field list"). The same list goes to MVREADTOOL,
 * MVSIMGETTOOL and, followed by an int* result, to MVNCCOMTOOL and MVNCCOMTOOLF. (MVSIMGETTOOL takes the same
 * twelve pointers as MVREADTOOL, so that one tool description serves every family.)
 *
 *   int32_t* type      tool type code: 1000 drill with a bottom value; 1100 drill with a bottom and a side
 *                      value; 100 + n shape n with a side value; 7 T-throw (becomes ball, flat or bull); else
 *                      the shape: 0 pointed/drill, 1 ball, 2 flat, 3 bull, 4 taper ball, 5 vertical,
 *                      6 oval, 9 radius; a negative type defines no tool
 *   float* d           diameter D (above 0)
 *   float radius[2]    corner radius R (0 or more), second radius (T-throw)
 *   float* e           E width (radius tool: 0 or more)
 *   float* f           F height
 *   float bottom[2]    bottom angle (below 90) and bottom value
 *   float side[2]      side angle and side value
 *   float extra[2]     extra value (vertical tool), second auxiliary value (T-throw)
 *   float* h           effective (flute) length
 *   char name[256]     tool name (MV_NAME_SIZE), UTF-8
 *   float* shift       shift value subtracted from the tool Z
 *   int32_t* pen       pen 0..7; negative keeps the current pen
 *
 * Length fields, 5 pointers: int32_t* type (0 none, 1, 2, 3, 12, 13), float* l0, float* l1, float* l2,
 * float more[3] (l5, and for type 3 and 13 also l3 and l4).
 * Holder fields, 6 pointers: int32_t* defined, int32_t* kind (0..2), int32_t* count (0..10),
 * float diameter[11], float length[10], int32_t taper[10].
 */

/* ---- Path reader (mvread*). Marker: MVREADSUFFIX. Required: MVREADKIND, MVREADPATH. ---- */
typedef void (*MvReadSuffixFn)(char suffix[MV_SUFFIX_SIZE]);
typedef void (*MvReadInitFn)(int32_t* ok);
typedef void (*MvReadKindFn)(int32_t* english, char kind[MV_KIND_SIZE]);
typedef void (*MvReadPathColorFn)(int32_t* count, uint32_t colors[MV_PATH_COLORS]);
typedef void (*MvReadTotalBlockFn)(int32_t unused, int32_t* total);
typedef void (*MvReadOpenFn)(char* nc_file);
typedef void (*MvReadToolFn)(int32_t* type, float* d, float radius[2], float* e, float* f, float bottom[2],
                             float side[2], float extra[2], float* h, char name[MV_NAME_SIZE], float* shift,
                             int32_t* pen);
typedef void (*MvReadToolLenFn)(int32_t* type, float* l0, float* l1, float* l2, float more[3]);
typedef void (*MvReadArborFn)(int32_t* defined, int32_t* kind, int32_t* count, float diameter[11],
                              float length[10], int32_t taper[10]);
typedef void (*MvReadStartPointFn)(double point[3]);
typedef void (*MvReadPathFn)(int32_t* line, int32_t* type, int32_t* user, double end[3], double center[3],
                             int32_t* plane, double* feed, int32_t* user2, int32_t* style, int32_t* more);
typedef void (*MvReadCloseFn)(void);
typedef void (*MvReadFreeFn)(void);

/* ---- Simulator (mvsim*). Marker: MVSIMMENUITEM. Required: MVSIMGETWORK, MVSIMCUTWORK. ----
 * The grid: nx * ny cells, row-major (index = iy * nx + ix), cell (ix, iy) at min + (ix, iy) * pitch; heights
 * in mm; attributes one byte per cell; line numbers one int per cell (may be null). The arrays stay valid
 * from MVSIMGETWORK to MVSIMEND; the simulator cuts into them and must not change their size. The points of
 * MVSIMCUTWORK are in grid coordinates (work origin added, the tool's shift taken off the tool axis). */
typedef void (*MvSimMenuItemFn)(int32_t* english, char text[MV_KIND_SIZE]);
typedef void (*MvSimInitFn)(int32_t* ok);
typedef void (*MvSimParameterFn)(int32_t* ok);
typedef void (*MvSimPathTypeFn)(int32_t* arcs_whole, int32_t* other_planes_whole, int32_t* helix_whole);
typedef void (*MvSimGetWorkFn)(double max[3], double min[3], double* pitch, int32_t* nx, int32_t* ny,
                               float* heights, uint8_t* attributes, int32_t* line_numbers, int32_t* ok);
typedef void (*MvSimStartFn)(int32_t* ok);
typedef MvReadToolFn MvSimGetToolFn;
typedef MvReadToolLenFn MvSimGetToolLenFn;
typedef MvReadArborFn MvSimGetArborFn;
/* type: 0 rapid, 1 line (also every step of a stepped motion), 2 clockwise, 3 counter-clockwise arc. */
typedef void (*MvSimCutWorkFn)(int32_t* line, int32_t* type, double start[3], double end[3], double center[3],
                               int32_t* plane, double* feed, MvPathElement* element, int32_t* ok);
typedef void (*MvSimEndFn)(void);
typedef void (*MvSimFreeFn)(void);

/* ---- Workpiece loader (mvload*). Marker: MVLOADSUFFIX. Required: KIND, GETWORKSIZE, LOADWORK. ---- */
typedef MvReadSuffixFn MvLoadSuffixFn;
typedef MvReadInitFn MvLoadInitFn;
typedef MvReadKindFn MvLoadKindFn;
typedef void (*MvLoadParameterFn)(int32_t* ok);
typedef void (*MvLoadStartPointFn)(int32_t* mode, double point[3]);
typedef void (*MvLoadGetWorkSizeFn)(char* file, double max[3], double min[3], double* pitch);
typedef void (*MvLoadLoadWorkFn)(char* file, double* pitch, int32_t* nx, int32_t* ny, float* heights,
                                 uint8_t* attributes, int32_t* line_numbers);
typedef void (*MvLoadFreeFn)(void);

/* ---- Workpiece modifier (mvmod*). Marker: MVMODMENUITEM. Required: MVMODMODWORK. ----
 * MVMODMODWORK rewrites the grid in place. It may change nx, ny and the pitch only to a grid that fits the
 * arrays it was given (nx and ny not above the old values) and covers the same workpiece ((nx - 1) * pitch
 * within half a pitch of the old span, likewise for ny), with a finite pitch above 0; otherwise, or with ok
 * set to 0, morvex restores the workpiece as it was before the call. */
typedef MvSimMenuItemFn MvModMenuItemFn;
typedef MvReadInitFn MvModInitFn;
typedef void (*MvModParameterFn)(int32_t* ok);
typedef void (*MvModGetBasicModelFn)(float* basic_heights);
typedef MvSimGetWorkFn MvModModWorkFn;
typedef void (*MvModFreeFn)(void);

/* ---- Workpiece saver (mvsave*). Marker: MVSAVESUFFIX. Required: KIND, SAVEWORK. ---- */
typedef MvReadSuffixFn MvSaveSuffixFn;
typedef MvReadInitFn MvSaveInitFn;
typedef MvReadKindFn MvSaveKindFn;
typedef void (*MvSaveParameterFn)(int32_t* ok);
typedef void (*MvSaveGetBasicModelFn)(float* basic_heights);
typedef void (*MvSaveGetSaveLevelFn)(int32_t* level);
typedef void (*MvSaveSaveWorkFn)(char* file, double max[3], double min[3], double* pitch, int32_t* nx,
                                 int32_t* ny, float* heights, uint8_t* attributes, int32_t* line_numbers);
typedef void (*MvSaveFreeFn)(void);

/* ---- NC comment (mvnccom). Marker: MVNCCOMTOOL or MVNCCOMTOOLF. ----
 * The comment entries get the NC line, the file entries (…F) the NC file; result 1 adopts the fields as the
 * tool of pocket 0, 0 not, 2 (comment entries only) adopts nothing and is not asked again during this run. */
typedef void (*MvNcComToolFn)(char* text, int32_t* type, float* d, float radius[2], float* e, float* f,
                              float bottom[2], float side[2], float extra[2], float* h,
                              char name[MV_NAME_SIZE], float* shift, int32_t* pen, int32_t* result);
typedef void (*MvNcComToolLenFn)(char* text, int32_t* type, float* l0, float* l1, float* l2, float more[3],
                                 int32_t* result);
typedef void (*MvNcComArborFn)(char* text, int32_t* defined, int32_t* kind, int32_t* count,
                               float diameter[11], float length[10], int32_t taper[10], int32_t* result);
typedef MvReadInitFn MvNcComInitFn;
typedef void (*MvNcComFreeFn)(void);

/* ---- Editor link (mveditor). Marker: MVEDITORFINDWINDOW. ---- */
typedef void (*MvEditorFindWindowFn)(char* nc_file, int32_t* linked);
typedef void (*MvEditorExecFn)(char value[MV_NAME_SIZE]);
typedef void (*MvEditorTopFn)(void);
typedef void (*MvEditorLineFn)(int32_t* line);
typedef void (*MvEditorExitFn)(int32_t editor_kind);

/* ---- Offset exchange (mvsync). Marker: MVSYNCGET or MVSYNCPUT. ----
 * Tables of MV_OFFSETS floats each, work coordinates MV_WORK_COORDS * 3 floats; a non-zero result makes
 * morvex write the offsets back to the controller file. */
typedef void (*MvSyncTablesFn)(float* d_offsets, float* d_wear, float* h_offsets, float* h_wear,
                               float* work_coordinates, int32_t* result);
typedef MvReadInitFn MvSyncInitFn;
typedef void (*MvSyncGetNameFn)(char* machine_name, int32_t* enable);
typedef void (*MvSyncFreeFn)(void);

#ifdef __cplusplus
}
#endif

#endif /* MORVEX_PLUGIN_H */
