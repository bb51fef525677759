; draw_mask: draws a full-screen mask stream (the payload of a
; fullscreenmask block converted with compressnone) onto the screen.
;
; In:  HL = the stream (the block's TAG_address)
;      DE = the screen byte of its first group: 4000h for a picture that
;           starts at the top of the screen (or the same place in a copy of
;           the screen held elsewhere)
; Out: HL = the byte after the stream's end
;      DE = the byte after the last group drawn or skipped
;      A, BC and the flags changed
;
; The stream covers the screen's bytes one after another in the order of the
; display file. Its records:
;   00 n + n bytes    n opaque groups: their bytes are written as they are
;   FF n              n see-through groups: left as they are
;   m g (m = 01-FE)   one partial group: the screen keeps its bits where m
;                     is 1, then g is ORed in
;   FF 00             the end of the stream

draw_mask:
        ld a,(hl)               ; the record's first byte
        inc hl
        or a
        jr z,mask_opaque        ; 00 n
        inc a
        jr z,mask_skip          ; FF n
        dec a                   ; m g: a partial group
        ex de,hl
        and (hl)                ; the screen's bits where m is 1
        ex de,hl
        or (hl)                 ; and the group's own
        inc hl
        ld (de),a
        inc de
        jr draw_mask
mask_opaque:
        ld c,(hl)               ; n bytes to copy
        inc hl
        ld b,0
        ldir
        jr draw_mask
mask_skip:
        ld a,(hl)               ; n groups to skip
        inc hl
        or a
        ret z                   ; FF 00: the end
        add a,e
        ld e,a
        jr nc,draw_mask
        inc d
        jr draw_mask
