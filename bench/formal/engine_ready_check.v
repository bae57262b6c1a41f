// Formal wrapper of crc32_sync8 with free inputs: after a latching edge, ready returns after exactly eight shifting edges.
`default_nettype none

module engine_ready_check (
    input wire        clk,
    input wire        rst,
    input wire [31:0] poly,
    input wire [31:0] init,
    input wire [7:0]  data,
    input wire        valid,
    input wire        load
);

    wire [31:0] crc;
    wire        ready;

    crc32_sync8 engine (
        .rst(rst), .clk(clk), .poly(poly), .init(init), .data(data),
        .valid(valid), .load(load), .crc(crc), .ready(ready)
    );

    // The engine powers up unknown: it is checked from its first reset on.
    reg       f_reset_seen  = 1'b0;
    reg [3:0] f_shifts_left = 4'd0;  // shifting edges the reference still expects
    always @(posedge clk) begin
        if (rst) begin
            f_reset_seen  <= 1'b1;
            f_shifts_left <= 4'd0;
        end else if (f_shifts_left != 4'd0) begin
            f_shifts_left <= f_shifts_left - 1'b1;
        end else if (valid && ready) begin
            f_shifts_left <= 4'd8;
        end
    end

    always @(*) begin
        if (f_reset_seen) assert(ready == (f_shifts_left == 4'd0));
    end

endmodule

`default_nettype wire
