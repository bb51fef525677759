out.bin out.inc: script.txt \
 my\ data.bin \
 price$$1\#a.bin \
 walk001.bmp \
 walk002.png

my\ data.bin:

price$$1\#a.bin:

walk001.bmp:

walk002.png:
