#pragma once
// Video output (VO): the display device, its video layer and the layer's channels.
//
// Device 0 drives the board's panel. Order of bring-up: SetPubAttr, Enable; the
// layer's display buffer count (only while the layer is disabled); BindLayer,
// SetLayerAttr, EnableLayer; EnableChn, SetChnAttr. Frames sent to an enabled channel
// are shown on the panel, one per refresh. Teardown walks back: DisableChn,
// DisableLayer, UnBindLayer, Disable. All functions are thread-safe.

#include "mpi_types.h"

typedef RK_S32 VO_DEV;
typedef RK_S32 VO_LAYER;
typedef RK_S32 VO_CHN;

#define VO_MAX_DEV_NUM 1
#define VO_MAX_LAYER_NUM 1
#define VO_MAX_CHN_NUM 4
#define VO_MIN_DISP_BUF_LEN 1
#define VO_MAX_DISP_BUF_LEN 15

// Connector types, one bit each.
typedef enum {
    VO_INTF_CVBS = 1 << 0,
    VO_INTF_VGA = 1 << 2,
    VO_INTF_BT656 = 1 << 3,
    VO_INTF_BT1120 = 1 << 4,
    VO_INTF_LCD = 1 << 5,
    VO_INTF_HDMI = 1 << 10,
    VO_INTF_EDP = 1 << 11,
    VO_INTF_DP = 1 << 12,
    VO_INTF_MIPI = 1 << 13,
    VO_INTF_DEFAULT = 1 << 17, // 0x20000: the first connector the device lists
} VO_INTF_TYPE_E;

// Display timings. VO_OUTPUT_DEFAULT takes the connector's preferred mode (its first
// mode when none is marked preferred) and reports it in stSyncInfo.
typedef enum {
    VO_OUTPUT_PAL = 0,
    VO_OUTPUT_NTSC = 1,
    VO_OUTPUT_1080P60 = 9,
    VO_OUTPUT_DEFAULT = 46,
    VO_OUTPUT_USER = 47,
} VO_INTF_SYNC_E;

typedef struct rkVO_SYNC_INFO_S {
    RK_BOOL bSynm;
    RK_BOOL bIop; // interlaced
    RK_U16 u16FrameRate;
    RK_U16 u16PixClock; // MHz
    RK_U16 u16Vact;     // active height
    RK_U16 u16Vbb;
    RK_U16 u16Vfb;
    RK_U16 u16Hact; // active width
    RK_U16 u16Hbb;
    RK_U16 u16Hfb;
    RK_U16 u16Hpw;
    RK_U16 u16Vpw;
    RK_BOOL bIdv;
    RK_BOOL bIhs;
    RK_BOOL bIvs;
} VO_SYNC_INFO_S;

typedef struct rkVO_PUB_ATTR_S {
    RK_U32 u32BgColor;
    VO_INTF_TYPE_E enIntfType;
    VO_INTF_SYNC_E enIntfSync;
    VO_SYNC_INFO_S stSyncInfo; // filled by the device with the chosen mode
} VO_PUB_ATTR_S;

typedef enum {
    VO_LAYER_MODE_CURSOR = 0,
    VO_LAYER_MODE_GRAPHIC = 1,
    VO_LAYER_MODE_VIDEO = 2,
} VO_LAYER_MODE_E;

// Who composes a layer's channels.
typedef enum {
    VO_SPLICE_MODE_GPU = 0,
    VO_SPLICE_MODE_RGA = 1,
} VO_SPLICE_MODE_E;

typedef struct rkVO_VIDEO_LAYER_ATTR_S {
    RECT_S stDispRect;  // where the layer lies on the display
    SIZE_S stImageSize; // size of the layer's picture
    RK_U32 u32DispFrmRt;
    PIXEL_FORMAT_E enPixFormat;
    RK_BOOL bDoubleFrame;
    RK_BOOL bBypassFrame;
} VO_VIDEO_LAYER_ATTR_S;

typedef enum {
    VO_CSC_MATRIX_IDENTITY = 0,
    VO_CSC_MATRIX_BT601_TO_RGB_PC = 1,
    VO_CSC_MATRIX_BT709_TO_RGB_PC = 2,
} VO_CSC_MATRIX_E;

// Colour-space settings of a layer; the four levels run 0..100, 50 being neutral.
typedef struct rkVO_CSC_S {
    VO_CSC_MATRIX_E enCscMatrix;
    RK_U32 u32Luma;
    RK_U32 u32Contrast;
    RK_U32 u32Hue;
    RK_U32 u32Satuature;
} VO_CSC_S;

typedef struct rkVO_CHN_ATTR_S {
    RK_U32 u32Priority; // higher lies above
    RECT_S stRect;      // within the layer's image
    RK_BOOL bDeflicker;
    RK_U32 u32FgAlpha;
    RK_U32 u32BgAlpha;
} VO_CHN_ATTR_S;

#ifdef __cplusplus
extern "C" {
#endif

// Device.
RK_S32 RK_MPI_VO_SetPubAttr(VO_DEV dev, const VO_PUB_ATTR_S *attr);
RK_S32 RK_MPI_VO_GetPubAttr(VO_DEV dev, VO_PUB_ATTR_S *attr);
RK_S32 RK_MPI_VO_Enable(VO_DEV dev);
RK_S32 RK_MPI_VO_Disable(VO_DEV dev);

// Layer. The display buffer count (1..15) may change only while the layer is disabled.
RK_S32 RK_MPI_VO_GetLayerDispBufLen(VO_LAYER layer, RK_U32 *len);
RK_S32 RK_MPI_VO_SetLayerDispBufLen(VO_LAYER layer, RK_U32 len);
RK_S32 RK_MPI_VO_BindLayer(VO_LAYER layer, VO_DEV dev, VO_LAYER_MODE_E mode);
RK_S32 RK_MPI_VO_UnBindLayer(VO_LAYER layer, VO_DEV dev);
RK_S32 RK_MPI_VO_SetLayerAttr(VO_LAYER layer, const VO_VIDEO_LAYER_ATTR_S *attr);
RK_S32 RK_MPI_VO_GetLayerAttr(VO_LAYER layer, VO_VIDEO_LAYER_ATTR_S *attr);
RK_S32 RK_MPI_VO_SetLayerSpliceMode(VO_LAYER layer, VO_SPLICE_MODE_E mode);
RK_S32 RK_MPI_VO_EnableLayer(VO_LAYER layer);
RK_S32 RK_MPI_VO_DisableLayer(VO_LAYER layer);
RK_S32 RK_MPI_VO_SetLayerCSC(VO_LAYER layer, const VO_CSC_S *csc);

// Channel. DisableChn is refused while the layer is not enabled.
RK_S32 RK_MPI_VO_EnableChn(VO_LAYER layer, VO_CHN chn);
RK_S32 RK_MPI_VO_DisableChn(VO_LAYER layer, VO_CHN chn);
RK_S32 RK_MPI_VO_SetChnAttr(VO_LAYER layer, VO_CHN chn, const VO_CHN_ATTR_S *attr);

// Shows one frame on the channel: waits up to `milli_sec` ms (-1: no limit) for the
// panel's next refresh, then shows it. The frame's block is only read; the caller
// keeps it. RK_ERR_MAKE(RK_ID_VO, RK_ERR_TIMEOUT) when the panel was not free in time.
RK_S32 RK_MPI_VO_SendFrame(VO_LAYER layer, VO_CHN chn, VIDEO_FRAME_INFO_S *frame, RK_S32 milli_sec);

// Graphics frame buffers: a zero-filled block for a width x height picture of
// `format` (RK_FMT_BGRA8888 and the other 32-bit RGB formats), rows back to back.
// Returns its size in bytes and the block through *blk, or 0 when none was made.
RK_U32 RK_MPI_VO_CreateGraphicsFrameBuffer(RK_U32 width, RK_U32 height, RK_U32 format, MB_BLK *blk);
RK_S32 RK_MPI_VO_DestroyGraphicsFrameBuffer(MB_BLK blk);

// Closes the layer resources that the output opened on the display device.
RK_S32 RK_MPI_VO_CloseFd(void);

#ifdef __cplusplus
}
#endif
