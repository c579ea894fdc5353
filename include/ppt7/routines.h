/*
 * The table of host output routines: number, constant, name, result and
 * parameters of every routine the filter calls, with what each is handed,
 * written once.
 *
 * Included by ppt7/filter.h, which makes from it the SO_* numbers and the
 * So*Fn routine types; include filter.h, not this file. Programs make the
 * rest from it the same way: pass a macro X(number, constant, name, result,
 * parameters) to PPT7_HOST_ROUTINES and it is expanded once per routine, in
 * the order of the numbers. `parameters` is the whole parenthesised list,
 * the two user words (KX_USER_WORDS) last.
 *
 * Every structure is described in filter.h; a pointer a routine is handed
 * is valid only during the call.
 */
#ifndef PPT7_ROUTINES_H
#define PPT7_ROUTINES_H

/* The two user words of KxSetUser, the last parameters of every routine. */
#define KX_USER_WORDS uintptr_t user1, uintptr_t user2

/* clang-format off */
#define PPT7_HOST_ROUTINES(X) \
    /* one character: a byte, or a double-byte code (lead byte in bits 8-15)                                      \
       in a double-byte character set */                                                                          \
    X(1,  SO_CHAR_OUT,          SoCharOut,          void,    (uint32_t code, KX_USER_WORDS))                      \
    /* a special character, KX_SPECIAL_* */                                                                       \
    X(2,  SO_SPECIAL_CHAR_OUT,  SoSpecialCharOut,   void,    (uint32_t code, KX_USER_WORDS))                      \
    /* one tab stop of the ruler being sent */                                                                    \
    X(4,  SO_TAB_STOP,          SoTabStop,          void,    (const TabStopInfo* stop, KX_USER_WORDS))            \
    /* a break, KX_BREAK_*, and 0; the answer paces the read: nonzero at an                                       \
       object, section or end break ends the KxStreamRead call there */                                           \
    X(5,  SO_BREAK_OUT,         SoBreakOut,         int16_t, (uint32_t code, uint32_t zero, KX_USER_WORDS))       \
    /* 7, 0, 0 at the start of every section */                                                                   \
    X(18, SO_SECTION_KIND,      SoSectionKind,      void,    (uint32_t kind, uint32_t zero1, uint32_t zero2,      \
                                                              KX_USER_WORDS))                                     \
    /* 1: the data is damaged and the read ends; the host may return, or                                          \
       leave by longjmp (nothing the filter holds has a destructor) */                                            \
    X(20, SO_ABORT,             SoAbort,            void,    (uint32_t code, KX_USER_WORDS))                      \
    /* the palette of the section begins */                                                                       \
    X(27, SO_PALETTE_BEGIN,     SoPaletteBegin,     void,    (KX_USER_WORDS))                                     \
    /* one colour of the palette, 0-255 each */                                                                   \
    X(28, SO_PALETTE_ENTRY,     SoPaletteEntry,     void,    (uint32_t red, uint32_t green, uint32_t blue,        \
                                                              KX_USER_WORDS))                                     \
    /* the palette ends */                                                                                        \
    X(29, SO_PALETTE_END,       SoPaletteEnd,       void,    (KX_USER_WORDS))                                     \
    /* 1 and a font name, at most 32 bytes and a NUL */                                                           \
    X(32, SO_FONT_NAME,         SoFontName,         void,    (uint32_t one, const char* name, KX_USER_WORDS))     \
    /* the drawing header of a slide */                                                                           \
    X(37, SO_DRAWING_HEADER,    SoDrawingHeader,    void,    (const DrawingHeader* header, KX_USER_WORDS))        \
    /* a drawing item, KX_ITEM_*: its code, the size of its data in bytes,                                        \
       and the data */                                                                                            \
    X(38, SO_DRAW_OBJECT,       SoDrawObject,       void,    (uint32_t code, uint16_t size, const void* data,     \
                                                              KX_USER_WORDS))                                     \
    /* a drawing attribute, KX_ATTR_*: code, size, data */                                                        \
    X(39, SO_DRAW_ATTR,         SoDrawAttr,         void,    (uint32_t code, uint16_t size, const void* data,     \
                                                              KX_USER_WORDS))                                     \
    /* the line ends of the outline that follows: sent only to a host that asked                                  \
       with KX_OPEN_LINE_ENDS, and only for an outline with a line end */                                         \
    X(40, SO_LINE_ENDS,         SoLineEnds,         void,    (const LineEndsInfo* ends, KX_USER_WORDS))           \
    /* a picture: where its bytes lie in the file */                                                              \
    X(44, SO_GRAPHIC_OBJECT,    SoGraphicObject,    void,    (const GraphicDescriptor* descriptor,                \
                                                              KX_USER_WORDS))                                     \
    /* a tag, KX_TAG_*: kind, id and the tag's data (for KX_TAG_PROPERTY a                                        \
       32-bit property id, KX_PROP_*) */                                                                          \
    X(49, SO_TAG_OPEN,          SoTagOpen,          void,    (uint32_t kind, uint32_t id, const void* data,       \
                                                              KX_USER_WORDS))                                     \
    /* the end of a tag: kind and id */                                                                           \
    X(50, SO_TAG_CLOSE,         SoTagClose,         void,    (uint32_t kind, uint32_t id, KX_USER_WORDS))         \
    /* 10, 0 and the bullet of the paragraph */                                                                   \
    X(70, SO_BULLET,            SoBullet,           void,    (uint32_t ten, uint32_t zero,                        \
                                                              const BulletInfo* bullet, KX_USER_WORDS))           \
    /* 0, the picture's tag id, and where the picture stands */                                                   \
    X(75, SO_GRAPHIC_PLACEMENT, SoGraphicPlacement, void,    (uint32_t zero, uint32_t tag,                        \
                                                              const GraphicPlacement* placement, KX_USER_WORDS))  \
    /* 0 and a host colour */                                                                                     \
    X(88, SO_TEXT_COLOUR,       SoTextColour,       void,    (uint32_t zero, uint32_t colour, KX_USER_WORDS))     \
    /* the character set of the text that follows, KX_CHARSET_* */                                                \
    X(90, SO_CHAR_SET,          SoCharSet,          void,    (uint32_t charSet, KX_USER_WORDS))                   \
    /* 1, 40, 1, an 8x8 pattern, and a word where the host writes the id it                                       \
       gives the pattern */                                                                                       \
    X(91, SO_PATTERN_BITMAP,    SoPatternBitmap,    void,    (uint32_t one, uint32_t size, uint32_t one2,         \
                                                              const PatternBitmap* bitmap, uint32_t* id,          \
                                                              KX_USER_WORDS))                                     \
    /* a shading, and a word where the host writes its id */                                                      \
    X(92, SO_GRADIENT_FILL,     SoGradientFill,     void,    (const GradientInfo* gradient, uint32_t* id,         \
                                                              KX_USER_WORDS))                                     \
    /* a text attribute, KX_TEXT_*, and three values */                                                           \
    X(99, SO_TEXT_ATTR,         SoTextAttr,         void,    (uint32_t code, uint32_t a, uint32_t b, uint32_t c,  \
                                                              KX_USER_WORDS))
/* clang-format on */

#endif /* PPT7_ROUTINES_H */
