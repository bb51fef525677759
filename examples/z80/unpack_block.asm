; unpack_block: unpacks a block written with a header to any address,
; whatever its compression. Assemble unpack_rle1.asm, unpack_rle2.asm and
; unpack_zx0.asm with it.
;
; In:  HL = the block's header, 3 bytes before its payload (TAG_address - 3)
;      DE = where the unpacked bytes go
; Out: HL = the byte after the block
;      DE = the byte after the last one written
;      A, BC and the flags changed
;
; The header is the compression type (0 none, 1 bytes, 2 words, 3 ZX0) and
; the payload's length in bytes, low byte first.

unpack_block:
        ld a,(hl)               ; the compression type
        inc hl
        ld c,(hl)               ; the payload's length
        inc hl
        ld b,(hl)
        inc hl
        or a
        jr nz,block_packed
        ld a,b                  ; type 0: copy the payload as it is,
        or c
        ret z                   ; unless it is empty (LDIR would copy 64K)
        ldir
        ret
block_packed:
        dec a
        jp z,unpack_rle1        ; type 1
        dec a
        jp z,unpack_rle2        ; type 2
        jp unpack_zx0           ; type 3
